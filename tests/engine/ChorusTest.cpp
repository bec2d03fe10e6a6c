// The chorus and its oscillators: the wet impulse response of each chorus
// type, the tap factors at depth 0 and at full depth, settings held to their
// ranges (depth below 0, rates of 0 and 1e30), the oscillator's phase at
// extreme rates, oscillators stepped side by side a block at a time, the dry
// and wet ends of the mix, and the clearing.

#include "engine/units/chorus/Chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "tests/support/NonFiniteValues.h"
#include "tests/support/PlainPaths.h"

namespace {

using lumo::testing::kNaN;
constexpr int kChorusBlock = 44;

struct ChorusRig {
  ChorusRig() {
    EXPECT_EQ(chorus.init(ChorusMessage{}), 0);
    EXPECT_EQ(chorus.allocateLines(), 0);
  }
  void set(int type, float depth, float mix, float rate = 0.5f, float spreadDepth = 0.25f, float delayMs = 20.0f) {
    ChorusMessage m;
    m.type = type;
    m.depth = depth;
    m.mix = mix;
    m.rate = rate;
    m.spreadDepth = spreadDepth;
    m.delayTime = delayMs;
    chorus.setParam(m, CChorus::kMsgSettings);
  }
  void run(const std::vector<float>& inLeft, const std::vector<float>& inRight, std::vector<float>& outLeft,
           std::vector<float>& outRight) {
    lumo::test::renderInBlocks(chorus, inLeft, inRight, outLeft, outRight);
  }
  // Half a second of silence: the smoothed mix, depth and base delay settle.
  void settle() {
    std::vector<float> silence(22050, 0.0f), l, r;
    run(silence, silence, l, r);
  }
  CChorus chorus;
};

struct TypeCase {
  int type;
  float area;  // sum of the wet impulse response: one inverted unit per tap
};

class ChorusImpulse : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ChorusImpulse, EachTypeReadsItsTapsAtTheBaseDelayInverted) {
  const TypeCase c = GetParam();
  ChorusRig rig;
  rig.set(c.type, 0.0f, 1.0f, 0.5f, 0.0f);  // depth 0, fully wet, no spread
  rig.settle();
  std::vector<float> outL, outR;
  rig.run(lumo::test::impulseAt(2000, 0), lumo::test::impulseAt(2000, 0), outL, outR);
  double area = 0.0, moment = 0.0;
  for (std::size_t i = 0; i < outL.size(); ++i) {
    area += outL[i];
    moment += double(i) * outL[i];
    ASSERT_FLOAT_EQ(outL[i], outR[i]) << "no spread: both lines alike";
  }
  EXPECT_NEAR(area, c.area, 1e-4);
  // 20 ms is 882 samples; the spline centres half a sample later.
  EXPECT_NEAR(moment / area, 882.5, 0.01);
  for (int tap = 0; tap <= c.type; ++tap) EXPECT_EQ(rig.chorus.tapFactor(tap), 1.0f) << "depth 0: factor exactly 1";
}

INSTANTIATE_TEST_SUITE_P(Types, ChorusImpulse,
                         ::testing::Values(TypeCase{0, -1.0f}, TypeCase{1, -2.0f}, TypeCase{2, -3.0f}));

TEST(Chorus, FullDepthSwingsEachTapBetweenAQuarterAndFourTimesTheBase) {
  ChorusRig rig;
  rig.set(2, 1.0f, 0.5f, 5.0f);  // 5 Hz: a few periods of every tap in two seconds
  rig.settle();
  float low[3] = {10, 10, 10}, high[3] = {0, 0, 0};
  std::vector<float> noise = lumo::test::whiteNoise(kChorusBlock), l, r;
  for (int block = 0; block < 2 * 44100 / kChorusBlock; ++block) {
    rig.run(noise, noise, l, r);
    for (int tap = 0; tap < 3; ++tap) {
      low[tap] = std::min(low[tap], rig.chorus.tapFactor(tap));
      high[tap] = std::max(high[tap], rig.chorus.tapFactor(tap));
    }
  }
  for (int tap = 0; tap < 3; ++tap) {
    EXPECT_NEAR(low[tap], 0.25f, 0.01f) << tap;
    EXPECT_NEAR(high[tap], 4.0f, 0.05f) << tap;
  }
}

TEST(Chorus, SettingsAreHeldToTheirRanges) {
  const struct {
    float depth, mix, rate;
    int type;
    float expectedDepth, expectedWet, expectedRate;
    int expectedType;
  } cases[] = {
      {0.5f, 0.25f, 2.0f, 1, 0.5f, 0.25f, 2.0f, 1},
      {5.0f, 3.0f, 0.0f, 7, 1.0f, 1.0f, CChorusLfo::kMinRate, 2},
      {-3.0f, -1.0f, 1e30f, -4, 0.0f, 0.0f, CChorusLfo::kMaxRate, 0},
      {kNaN, kNaN, kNaN, 0, 0.0f, 0.0f, CChorusLfo::kMinRate, 0},
  };
  for (const auto& c : cases) {
    ChorusRig rig;
    rig.set(c.type, c.depth, c.mix, c.rate);
    EXPECT_EQ(rig.chorus.depthTarget(), c.expectedDepth) << c.depth;
    EXPECT_EQ(rig.chorus.wetTarget(), c.expectedWet) << c.mix;
    EXPECT_EQ(rig.chorus.dryTarget(), 1.0f - c.expectedWet) << c.mix;
    EXPECT_EQ(rig.chorus.oscillator(0).rate(), c.expectedRate) << c.rate;
    EXPECT_EQ(rig.chorus.type(), c.expectedType) << c.type;
  }
}

TEST(Chorus, HostileSettingsRenderFiniteAndBounded) {
  const struct {
    float depth, rate, delayMs, spread;
  } cases[] = {{-3.0f, 1e30f, -20.0f, -5.0f}, {1e30f, -1e30f, 1e30f, 1e30f}, {kNaN, kNaN, kNaN, kNaN}};
  for (const auto& c : cases) {
    ChorusRig rig;
    rig.set(2, c.depth, 1.0f, c.rate, c.spread, c.delayMs);
    const std::vector<float> noise = lumo::test::whiteNoise(44100);
    std::vector<float> outL, outR;
    rig.run(noise, noise, outL, outR);
    for (std::size_t i = 0; i < outL.size(); ++i) {
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
      // Three taps of the input's magnitude, plus the dry part.
      ASSERT_LE(std::fabs(outL[i]), 4.0f) << i;
      ASSERT_LE(std::fabs(outR[i]), 4.0f) << i;
    }
  }
}

TEST(ChorusLfo, PhaseStaysInTheTableAtEveryRateAndPeriodsAreExact) {
  for (float rate : {0.0f, 0.015f, 1.0f, 5.0f, 1e30f}) {
    CChorusLfo lfo;
    ASSERT_EQ(lfo.init(nullptr, 44100.0f, 1), 0);  // builds its own sine table
    lfo.setRate(rate);
    for (int i = 0; i < 100000; ++i) {
      const float v = lfo.next();
      ASSERT_GE(lfo.phase(), 0.0);
      ASSERT_LT(lfo.phase(), double(CChorusLfo::kTableSize));
      ASSERT_LE(std::fabs(v), 1.0f);
      const float shaped = lfo.shape(1.0f);
      ASSERT_GE(shaped, 0.25f);
      ASSERT_LE(shaped, 4.0f);
    }
  }
  // One period of a 1 Hz oscillator takes 44100 steps.
  CChorusLfo lfo;
  ASSERT_EQ(lfo.init(nullptr, 44100.0f, 1), 0);
  lfo.setRate(1.0f);
  for (int i = 0; i < 44100; ++i) lfo.next();
  const double phase = lfo.phase();
  EXPECT_LT(std::min(phase, CChorusLfo::kTableSize - phase), 1e-6);
}

// The oscillators of a block step side by side: each must give next()'s
// values and end at its phase, bit for bit, whatever their number, rates,
// tables and the block's length (whole fours or not, one sample, longer than
// a pass), also where a step reaches the period itself.
TEST(ChorusLfo, BlocksOfSeveralOscillatorsGiveNextsValuesBitForBit) {
  struct Case {
    const char* name;
    std::vector<float> rates;  // one oscillator each
    float sampleRate;
    std::vector<int> blockLengths;
  };
  const Case cases[] = {
      {"a chorus of two taps and its spread", {0.7f, 0.7f * 0.707106f, 0.3f}, 44100.0f, {44}},
      {"four, the fastest among them", {100.0f, 0.015f, 5.0f, 1e30f}, 48000.0f, {44, 1, 3, 64, 130}},
      {"one alone", {2.5f}, 44100.0f, {7, 44, 1}},
      {"two, the slowest and one stepping a table entry at a time", {0.0f, 44100.0f / 8192.0f}, 44100.0f, {44, 4, 5}},
  };
  std::vector<float> ownTable(CChorusLfo::kTableSize + 1);
  for (int k = 0; k <= CChorusLfo::kTableSize; ++k)
    ownTable[std::size_t(k)] = float(std::sin(0.5 + 6.283185307179586 * double(k % CChorusLfo::kTableSize) /
                                             CChorusLfo::kTableSize));
  // An oscillator whose phases stay in one binade takes sixteen at a time
  // where the processor has AVX-512; false keeps every one to the steps.
  for (bool widest : {true, false}) {
    lumo::engine::PlainPaths::allowWidestChorusReads(widest);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (widest ? ", widest" : ""));
      const int count = int(c.rates.size());
      CChorusLfo blocks[CChorusLfo::kMostAtOnce], single[CChorusLfo::kMostAtOnce];
      for (int k = 0; k < count; ++k) {
        // Odd oscillators read a table of their own.
        const float* table = k % 2 == 1 ? ownTable.data() : nullptr;
        for (CChorusLfo* lfo : {&blocks[k], &single[k]}) {
          ASSERT_EQ(lfo->init(table, c.sampleRate, 1), 0);
          lfo->setRate(c.rates[std::size_t(k)]);
        }
      }
      CChorusLfo* lfos[CChorusLfo::kMostAtOnce] = {&blocks[0], &blocks[1], &blocks[2], &blocks[3]};
      std::vector<float> values[CChorusLfo::kMostAtOnce];
      int done = 0;
      for (int block = 0; done < 20000; ++block) {
        const int n = c.blockLengths[std::size_t(block) % c.blockLengths.size()];
        float* out[CChorusLfo::kMostAtOnce];
        for (int k = 0; k < count; ++k) {
          values[k].assign(std::size_t(n), kNaN);
          out[k] = values[k].data();
        }
        CChorusLfo::nextBlocks(lfos, out, count, n);
        for (int k = 0; k < count; ++k) {
          for (int i = 0; i < n; ++i) {
            const float expected = single[k].next();
            ASSERT_EQ(std::memcmp(&expected, &values[k][std::size_t(i)], sizeof(float)), 0)
                << "oscillator " << k << " sample " << done + i;
          }
          ASSERT_EQ(blocks[k].phase(), single[k].phase()) << "oscillator " << k;
          ASSERT_EQ(blocks[k].shape(0.7f), single[k].shape(0.7f)) << "oscillator " << k;
        }
        done += n;
      }
    }
  }
  lumo::engine::PlainPaths::allowWidestChorusReads(true);
}

// Delay factors of a block of sine values: shapeOf's, bit for bit, for slow
// sweeps (many samples between the same two table entries), fast ones,
// values at and past the ends, not-a-number, and lengths not in whole fours.
TEST(ChorusLfo, BlockShapesGiveShapeOfBitForBit) {
  struct Case {
    const char* name;
    float depth;
    std::vector<float> values;
  };
  const auto sweep = [](int n, double start, double perSample) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(float(std::sin(start + perSample * i)));
    return v;
  };
  std::vector<float> edges = {1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 0.0f, -0.0f, 2.0f, -3.0f, kNaN,
                              kNaN, kNaN, kNaN, 1e30f, -1e30f, 0.5f};
  const Case cases[] = {
      {"a slow sweep over its turning points", 0.3f, sweep(4001, 0.1, 2.0 * 3.14159265 * 0.4 / 44100.0 * 50.0)},
      {"a slower one at full depth, near the top of the table", 1.0f, sweep(203, 1.5, 1e-4)},
      {"and near its bottom", 1.0f, sweep(203, -1.5, -1e-4)},
      {"a fast one", 0.7f, sweep(97, 0.0, 0.9)},
      {"the ends, beyond them and not a number", 1.0f, edges},
      {"a depth out of range", 7.0f, sweep(50, 0.3, 0.01)},
  };
  // Sixteen at a time where the processor has AVX-512, else (and with false) four.
  for (bool widest : {true, false}) {
    lumo::engine::PlainPaths::allowWidestChorusReads(widest);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (widest ? ", widest" : ""));
      CChorusLfo lfo;
      ASSERT_EQ(lfo.init(nullptr, 44100.0f, 1), 0);
      std::vector<float> out(c.values.size(), kNaN);
      lfo.shapesOf(c.values.data(), c.depth, out.data(), int(c.values.size()));
      for (std::size_t i = 0; i < c.values.size(); ++i) {
        const float expected = lfo.shapeOf(c.values[i], c.depth);
        ASSERT_EQ(std::memcmp(&expected, &out[i], sizeof(float)), 0) << "value " << i << " (" << c.values[i] << ")";
      }
    }
  }
  lumo::engine::PlainPaths::allowWidestChorusReads(true);
}

TEST(Chorus, MixEndsLeaveOnlyTheDryOrTheWetSignal) {
  const std::vector<float> noise = lumo::test::whiteNoise(8820, 5);
  std::vector<float> silent(noise.size(), 0.0f);
  {
    ChorusRig rig;
    rig.set(2, 0.7f, 0.0f);
    rig.settle();
    std::vector<float> outL, outR;
    rig.run(noise, noise, outL, outR);
    // The smoothed mix settles within 1e-5 of its end (a step smaller than
    // that no longer moves a float near 1).
    for (std::size_t i = 0; i < noise.size(); ++i) ASSERT_NEAR(outL[i], noise[i], 1e-5f) << i;
  }
  {
    ChorusRig rig;
    rig.set(0, 0.0f, 1.0f, 0.5f, 0.0f);
    rig.settle();
    // Fully wet: the first 881 samples are the delayed silence only.
    std::vector<float> outL, outR;
    rig.run(noise, noise, outL, outR);
    for (std::size_t i = 0; i < 881; ++i) ASSERT_NEAR(outL[i], 0.0f, 1e-5f) << i;
  }
}

// The engine asks every block for the line the chorus needs: the stored
// length must follow the gliding base delay, the swinging offsets, the
// spread and the rate, block by block.
TEST(Chorus, LineLengthNeededFollowsTheDelaysAndTheRate) {
  ChorusRig rig;
  const auto renderBlocks = [&](int blocks) {
    std::vector<float> in(kChorusBlock, 0.0f), l, r;
    for (int b = 0; b < blocks; ++b) {
      rig.run(in, in, l, r);
      ASSERT_EQ(rig.chorus.lineLengthNeeded(), lumo::engine::PlainPaths::lineLengthNeeded(rig.chorus)) << "block " << b;
    }
  };
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  const Step steps[] = {
      {"sized", [] {}},
      {"the longest base delay, gliding up", [&] { rig.set(2, 1.0f, 0.5f, 0.5f, 0.25f, 200.0f); renderBlocks(30); }},
      {"settled there", [&] { rig.settle(); }},
      {"a short base delay, gliding down", [&] { rig.set(2, 1.0f, 0.5f, 0.5f, 0.25f, 30.0f); renderBlocks(400); }},
      {"the widest spread, swinging fast", [&] { rig.set(2, 1.0f, 0.5f, 5.0f, 1.0f, 30.0f); renderBlocks(200); }},
      {"the spread lowered, offsets still beyond it", [&] { rig.set(2, 1.0f, 0.5f, 5.0f, 0.0f, 30.0f); }},
      {"and then swung back", [&] { renderBlocks(5); }},
      {"a higher rate", [&] { rig.chorus.setSampleRate(96000.0f); }},
      {"a rate beyond 96 kHz reaches further", [&] { rig.set(2, 1.0f, 0.5f, 0.5f, 1.0f, 200.0f); rig.settle();
                                                     rig.chorus.setSampleRate(192000.0f); }},
      {"a rate that is not one changes nothing", [&] { rig.chorus.setSampleRate(0.0f); }},
      {"lines of its own at this rate", [&] { ASSERT_EQ(rig.chorus.allocateLines(), 0); }},
      {"lines freed", [&] { rig.chorus.freeBuffers(); }},
      {"sized again", [&] { ASSERT_EQ(rig.chorus.init(ChorusMessage{}), 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply();
    EXPECT_EQ(rig.chorus.lineLengthNeeded(), lumo::engine::PlainPaths::lineLengthNeeded(rig.chorus));
  }
  const CChorus fresh;
  EXPECT_EQ(fresh.lineLengthNeeded(), lumo::engine::PlainPaths::lineLengthNeeded(fresh));
}

TEST(Chorus, ClearingForgetsTheLinesAndStartingGlidesFromDry) {
  ChorusRig rig;
  rig.set(2, 0.5f, 1.0f);
  rig.settle();
  const std::vector<float> noise = lumo::test::whiteNoise(4410);
  std::vector<float> outL, outR;
  rig.run(noise, noise, outL, outR);
  rig.chorus.clear();
  rig.chorus.start();
  std::vector<float> silence(8820, 0.0f);
  rig.run(silence, silence, outL, outR);
  for (std::size_t i = 0; i < silence.size(); ++i) ASSERT_EQ(outL[i], 0.0f) << "no echo of the old content, " << i;
  // Just switched on, the first samples are (nearly) the dry input.
  rig.chorus.start();
  std::vector<float> a(1, 0.8f), l, r;
  rig.run(a, a, l, r);
  EXPECT_NEAR(l[0], 0.8f, 0.01f);
}

}  // namespace
