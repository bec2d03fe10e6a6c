/*
 * Tests the noise generator unit, the paired random source and the logistic sequence. The fixture
 * sets up one 32-voice generator with 44-sample blocks and 9 samples of history, and keeps its 32
 * output ports so tests can render and then read samples, history included through negative
 * indices. The random and logistic tests check that equal states give equal runs, that values stay
 * in range, and that a bulk fill matches stepping one value at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/RandomSources.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/units/noise/NoiseGenerator.h"

namespace {

class NoiseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NoiseMessage setup;
    setup.voiceCount = 32;
    setup.blockLength = 44;
    setup.historyLength = 9;
    // Init must report 0 before any port is taken; each port is fetched once and read again after
    // every render.
    ASSERT_EQ(noise.init(setup, CNoiseGenerator::kMsgSetup, 44100), 0);
    for (int v = 0; v < 32; ++v) ports[v] = noise.getOutputPort(v);
  }
  void setColour(int colour) {
    NoiseMessage m;
    m.colour = colour;
    noise.setParam(m, CNoiseGenerator::kMsgColour);
  }
  CNoiseGenerator noise;
  SignalPort* ports[32] = {};
};

TEST_F(NoiseFixture, FirstWhiteValueAndPerVoiceDelay) {
  noise.render();
  // First white value -0.28000007, through the DC blocker's first step and the 0.25 gain.
  const double w = 2.0 * (0.9999999 * 4.0 * 0.1 * 0.9) - 1.0;
  const double dc = float(w) * double(0.00999999f);
  EXPECT_NEAR(ports[0]->samples[0], (float(w) - dc) * 0.25, 1e-7);
  noise.render();
  // After a second render, voice 1 is voice 0 delayed by one sample; voice v lags voice 0 by v
  // samples.
  for (int i = 1; i < 44; ++i) EXPECT_EQ(ports[1]->samples[i], ports[0]->samples[i - 1]);
  EXPECT_EQ(ports[31]->samples[0], ports[0]->samples[-31]);
}

TEST_F(NoiseFixture, AnyColourOtherThanWhiteIsPinkAndEveryColourStaysBounded) {
  float pinkFive[44], pinkSeven[44];
  setColour(5);
  noise.render();
  std::copy(ports[0]->samples, ports[0]->samples + 44, pinkFive);

  // A fresh generator is set to colour 7 and compared with colour 5, so any non-white colour must
  // take the same pink path from the same start.
  CNoiseGenerator other;
  NoiseMessage setup;
  setup.voiceCount = 32;
  setup.blockLength = 44;
  setup.historyLength = 9;
  ASSERT_EQ(other.init(setup, CNoiseGenerator::kMsgSetup, 44100), 0);
  SignalPort* port = other.getOutputPort(0);
  NoiseMessage m;
  m.colour = 7;
  other.setParam(m, CNoiseGenerator::kMsgColour);
  other.render();
  std::copy(port->samples, port->samples + 44, pinkSeven);
  for (int i = 0; i < 44; ++i) EXPECT_EQ(pinkFive[i], pinkSeven[i]);

  // Each colour runs 2000 blocks, about two seconds at 44.1 kHz, to catch slow drift or blow-up in
  // the filter state.
  for (int colour : {3, 5}) {
    setColour(colour);
    for (int block = 0; block < 2000; ++block) {
      noise.render();
      for (int i = 0; i < 44; ++i) {
        ASSERT_TRUE(std::isfinite(ports[0]->samples[i]));
        ASSERT_LT(std::fabs(ports[0]->samples[i]), 0.6f);
      }
    }
  }
}

TEST_F(NoiseFixture, UnusedGeneratorClearsItsStreamOnce) {
  noise.render();
  // Releasing all 32 ports leaves the generator without users; the next render then zeroes every
  // sample, the 9 history samples included.
  for (int v = 0; v < 32; ++v) noise.releaseOutputPort(v);
  EXPECT_FALSE(noise.inUse());
  noise.render();
  for (int i = -9; i < 44; ++i) EXPECT_EQ(ports[5]->samples[i], 0.0f);
}

TEST(RandomPair, FromZeroGivesTheFirstIncrementAndEqualSeedsGiveEqualSequences) {
  RandomPair pair;
  float first, second;
  // From a zero state, both outputs of the first step are equal.
  nextRandomPair(pair, first, second);
  EXPECT_NEAR(first, 907633515.0 / 2147483648.0, 1e-6);
  EXPECT_EQ(first, second);

  RandomPair x{12345, 12345}, y{12345, 12345};
  for (int i = 0; i < 1000; ++i) {
    float a1, a2, b1, b2;
    nextRandomPair(x, a1, a2);
    nextRandomPair(y, b1, b2);
    ASSERT_EQ(a1, b1);
    ASSERT_EQ(a2, b2);
    // Each value must lie in [-1, 1).
    ASSERT_GE(a1, -1.0f);
    ASSERT_LT(a1, 1.0f);
  }
}

TEST(LogisticSequence, StaysStrictlyInsideZeroToOne) {
  // The gains the engine and its units use, 1 (the filter's drift) included.
  for (double gain : {0.9999999, 0.999, 0.98, 1.0}) {
    lumo::engine::LogisticSequence sequence(0.1, gain);
    for (int i = 0; i < 100000; ++i) {
      const double x = sequence.step();
      ASSERT_GT(x, 0.0) << gain;
      ASSERT_LT(x, 1.0) << gain;
    }
  }
}

TEST(LogisticSequence, LeavesTheFixedPointsAndBadStates) {
  struct Case {
    double start, gain, next;
  };
  // Starts that would lead to 0 or 1, to a NaN or to a negative value are moved to 0.000001 or
  // 0.999999, and value() agrees with what step() returned.
  const Case cases[] = {{0.5, 1.0, 0.999999},  // lands on 1
                        {1.0, 1.0, 0.000001},  // lands on 0
                        {0.0, 0.999, 0.000001},
                        {std::nan(""), 1.0, 0.000001},
                        {-2.0, 0.999, 0.000001},
                        {0.1, 0.9999999, 4.0 * 0.9999999 * 0.1 * 0.9}};
  for (const Case& c : cases) {
    lumo::engine::LogisticSequence sequence(c.start, c.gain);
    EXPECT_DOUBLE_EQ(sequence.step(), c.next) << c.start << " at gain " << c.gain;
    EXPECT_DOUBLE_EQ(sequence.value(), c.next);
  }
}

TEST(LogisticSequence, FillGivesTheValuesOfSteps) {
  // Runs that stay inside 0..1, that meet the fixed points at their start, in
  // their middle (gain 1 from 0.5 lands on 1, then on 0) and at their end,
  // and from a state that is no number; written with a stride.
  struct Case {
    double start, gain;
    int count;
  };
  const Case cases[] = {{0.1, 0.999, 44}, {0.3, 0.9999999, 200}, {0.5, 1.0, 5},  {0.25, 1.0, 7},
                        {0.1, 1.0, 3000}, {1.0, 1.0, 1},         {0.75, 1.0, 2}, {std::nan(""), 0.999, 4}};
  for (const Case& c : cases) {
    lumo::engine::LogisticSequence stepped(c.start, c.gain), filled(c.start, c.gain);
    // Prefilling with -1 and writing with a stride of 3 shows that fill touches only every third
    // slot.
    std::vector<double> out(static_cast<size_t>(c.count) * 3, -1.0);
    filled.fill(out.data(), c.count, 3);
    for (int i = 0; i < c.count; ++i) {
      const double x = stepped.step();
      // memcmp compares bits, so a NaN or a signed zero also has to match exactly.
      ASSERT_EQ(std::memcmp(&x, &out[static_cast<size_t>(i) * 3], sizeof x), 0) << c.start << " " << c.gain << " " << i;
      ASSERT_EQ(out[static_cast<size_t>(i) * 3 + 1], -1.0);  // between the strides: untouched
    }
    // Comparing the whole objects checks that fill leaves the sequence in the same state as count
    // calls to step.
    EXPECT_EQ(std::memcmp(&filled, &stepped, sizeof filled), 0) << c.start << " " << c.gain;
  }
}

}  // namespace
