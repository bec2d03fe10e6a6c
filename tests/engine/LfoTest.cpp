// The LFO on its own: every wave's period and shape, tempo sync, rate and
// amount modulation averaged over the sounding voices, and settings far
// outside their ranges. At 44000 Hz one block of 44 samples lasts exactly
// one millisecond.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/units/lfo/Lfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSampleRate = 44000.0f;
// Follows from 44000 / 44. Periods are counted in blocks from it, so a 2 Hz wave repeats every 500
// blocks.
constexpr double kBlocksPerSecond = 1000.0;

// Pairs an LFO, initialised from a default setup message, with the output port its renders write
// to. Each case builds its own rig, so no case inherits another's phase.
struct LfoRig {
  LfoRig() {
    LfoMessage setup;
    // The rate passed to init is replaced on the next line. Every block count in these tests holds
    // only for the 44000 Hz that setSampleRate leaves.
    initResult = lfo.init(setup, CLfo::kSetupFromMessage, 44100);
    lfo.setSampleRate(kSampleRate);
    out = lfo.getOutputPort();
  }

  // Builds a fresh message on each call, so any argument left out takes the default here: a
  // free-running wave with tempo 120 and ratio 1.
  void settings(int wave, float rate, int syncOn = 0, float tempo = 120.0f, float ratio = 1.0f) {
    LfoMessage m;
    m.wave = wave;
    m.rate = rate;
    m.syncOn = syncOn;
    m.tempo = tempo;
    m.syncRatio = ratio;
    lfo.setParam(m, CLfo::kMsgSettings);
  }

  void voice(int v, int32_t state) {
    LfoMessage m;
    m.voice = v;
    m.voiceState = state;
    lfo.setParam(m, CLfo::kMsgVoiceState);
  }

  // Renders `blocks` blocks and returns the value of the last.
  float render(int blocks) {
    for (int i = 0; i < blocks; ++i) lfo.render();
    return out->samples[0];
  }

  CLfo lfo;
  int initResult = -1;
  SignalPort* out = nullptr;
};

// A port holding one value per block, as a row or a per-block source gives.
struct ConstantPort {
  // Starting samples 9 floats into the 53 leaves exactly one 44-sample block from samples[0] on.
  // Every float around it holds the same value.
  explicit ConstantPort(float value) {
    for (float& x : buffer) x = value;
    port.controlFlag = 1;
    port.samples = buffer + 9;
  }
  float buffer[53];
  SignalPort port;
};

// Reference value at phase p in [0, 1). At p = 0.2 this gives sine 0.951, square 0, saw up -0.6,
// saw down 0.6 and triangle 0.2.
double shapeAt(int wave, double p) {
  switch (wave) {
    case CLfo::kWaveSine: return std::sin(2.0 * kPi * p);
    case CLfo::kWaveSquare: return p < 0.5 ? 0.0 : 1.0;
    case CLfo::kWaveSawUp: return 2.0 * p - 1.0;
    case CLfo::kWaveSawDown: return 1.0 - 2.0 * p;
    default: return p < 0.5 ? 1.0 - 4.0 * p : 4.0 * p - 3.0;  // triangle
  }
}

struct PeriodCase {
  const char* name;
  int wave;
  int syncOn;
  float rate;   // Hz, free running
  float tempo;  // BPM, synchronised
  // Positive values count cycles per beat and negative ones beats per cycle. At 150 BPM (2.5 beats
  // a second) -2.5 gives 1 Hz; at 120 BPM -4 gives 0.5 Hz.
  float ratio;
  double hz;  // expected
};

TEST(Lfo, EveryWaveHasItsPeriodAndShape) {
  const PeriodCase cases[] = {
      {"sine free 1 Hz", CLfo::kWaveSine, 0, 1.0f, 120.0f, 1.0f, 1.0},
      {"sine, one cycle per beat at 120", CLfo::kWaveSine, 1, 0.3f, 120.0f, 1.0f, 2.0},
      {"square, two cycles per beat at 120", CLfo::kWaveSquare, 1, 0.3f, 120.0f, 2.0f, 4.0},
      {"triangle, one cycle per four beats at 120", CLfo::kWaveTriangle, 1, 0.3f, 120.0f, -4.0f, 0.5},
      {"saw up free 2 Hz", CLfo::kWaveSawUp, 0, 2.0f, 120.0f, 1.0f, 2.0},
      {"saw down free 0.5 Hz", CLfo::kWaveSawDown, 0, 0.5f, 90.0f, 3.0f, 0.5},
      {"triangle, one cycle per beat at 60", CLfo::kWaveTriangle, 1, 4.0f, 60.0f, 1.0f, 1.0},
      {"saw up, a cycle per 2.5 beats at 150", CLfo::kWaveSawUp, 1, 9.0f, 150.0f, -2.5f, 1.0},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.name);
    LfoRig rig;
    ASSERT_EQ(rig.initResult, 0);
    rig.settings(c.wave, c.rate, c.syncOn, c.tempo, c.ratio);
    // Blocks per cycle: 4 Hz gives 250, 0.5 Hz gives 2000.
    const int period = int(std::lround(kBlocksPerSecond / c.hz));
    int rendered = 0;
    for (int cycle = 0; cycle < 2; ++cycle)
      for (double p : {0.2, 0.4, 0.6, 0.8}) {
        // Phases 0.2 to 0.8 stay clear of the jumps at 0 and, for the square, at 0.5. At 4 Hz, p =
        // 0.6 in the second cycle is block 250 + 150 = 400. Rendering only the difference keeps
        // one continuous run, so the value after n blocks must be the shape at phase n / period.
        const int block = cycle * period + int(std::lround(p * period));
        const float value = rig.render(block - rendered);
        rendered = block;
        EXPECT_NEAR(value, shapeAt(c.wave, p), 1e-3) << "cycle " << cycle << " at " << p;
      }
    // In the synchronised cases the reported rate comes from tempo and ratio alone, whatever the
    // rate field holds (0.3, 4 or 9).
    EXPECT_NEAR(rig.lfo.rateHz(), c.hz, 1e-9);
  }
}

TEST(Lfo, NoiseChangesEveryBlockAndSampleAndHoldOncePerCycle) {
  LfoRig noise;
  noise.settings(CLfo::kWaveNoise, 10.0f);
  LfoRig hold;
  hold.settings(CLfo::kWaveSampleHold, 10.0f);  // a cycle is 100 blocks
  std::set<float> noiseValues, heldValues;
  int changes = 0;
  // One block is rendered first so that `last` holds the opening held value. The loop's 1000
  // blocks then cross ten cycle boundaries at 10 Hz.
  float last = hold.render(1);
  for (int block = 0; block < 1000; ++block) {
    const float n = noise.render(1);
    const float h = hold.render(1);
    EXPECT_GT(n, 0.0f);
    EXPECT_LT(n, 1.0f);
    EXPECT_GT(h, 0.0f);
    EXPECT_LT(h, 1.0f);
    noiseValues.insert(n);
    heldValues.insert(h);
    changes += h != last;
    last = h;
  }
  EXPECT_EQ(noiseValues.size(), 1000u);
  EXPECT_EQ(changes, 10);
  EXPECT_EQ(heldValues.size(), 11u);  // the first value and one per new cycle
}

// A voice's inputs are summed and then divided by the number of sounding voices, or left undivided
// when none sounds. The result, held to [-1, 1], is x. The rate is multiplied by 256^x and the
// amount aims at 10^(3x). Two sounding voices with one input of 1 give x = 0.5, a rate factor of
// 16 and an amount of about 31.6.
struct ModulationCase {
  const char* name;
  std::vector<int> activeVoices;
  std::vector<std::pair<int, float>> inputs;  // voice, value
  double factor;                              // of the rate; the amount is 10^(3 log256 factor)
};

TEST(Lfo, RateAndAmountModulationAreAveragedOverSoundingVoices) {
  const ModulationCase cases[] = {
      {"one voice at +1 multiplies the rate by 256", {0}, {{0, 1.0f}}, 256.0},
      {"one voice at -1 divides it by 256", {3}, {{3, -1.0f}}, 1.0 / 256.0},
      {"two sounding voices halve one voice's input", {0, 1}, {{0, 1.0f}}, 16.0},
      {"two inputs of one voice add up", {5}, {{5, 0.25f}, {5, 0.25f}}, 16.0},
      {"without a sounding voice nothing is divided", {}, {{0, 0.25f}}, 4.0},
      {"an input of 0 leaves the base rate", {0}, {{0, 0.0f}}, 1.0},
      {"a huge input is held to +1", {0}, {{0, 1e30f}}, 256.0},
      {"a huge negative input is held to -1", {0}, {{0, -1e30f}}, 1.0 / 256.0},
      {"a voice above the voice count is not read", {0}, {{31, 1.0f}}, 1.0},
  };
  for (const ModulationCase& c : cases) {
    SCOPED_TRACE(c.name);
    LfoRig rig;
    LfoMessage count;
    count.voiceCount = 8;
    // With eight voices counted, voice 31 lies outside the range that is read.
    rig.lfo.setParam(count, CLfo::kMsgVoiceCount);
    // The base rate is 0.5 Hz, so rateHz / 0.5 is the factor.
    rig.settings(CLfo::kWaveSquare, 0.5f);
    for (int v : c.activeVoices) rig.voice(v, VOICE_ACTIVE);
    std::vector<std::unique_ptr<ConstantPort>> ports;
    for (const auto& [voice, value] : c.inputs) {
      ports.push_back(std::make_unique<ConstantPort>(value));
      // Rate and amount read the same port, so one x drives both expectations. 14 is the source id
      // that disconnectInput matches.
      ASSERT_EQ(rig.lfo.connectInput(CLfo::kInputRate, &ports.back()->port, voice, 14), 0);
      ASSERT_EQ(rig.lfo.connectInput(CLfo::kInputAmount, &ports.back()->port, voice, 14), 0);
    }
    rig.render(400);  // the amount settles with its 8 ms smoothing
    EXPECT_NEAR(rig.lfo.rateHz() / 0.5, c.factor, c.factor * 1e-5);
    // Recovers x as log256 of the factor: 256 gives x = 1 and a target of 1000, while 1/256 gives
    // 0.001.
    const double amountTarget = std::pow(10.0, 3.0 * std::log(c.factor) / std::log(256.0));
    EXPECT_NEAR(rig.lfo.amount(), amountTarget, amountTarget * 1e-4);
  }
}

TEST(Lfo, AmountTargetsOfTheModulationScale) {
  // An amount input of 1/3 aims at 10; one of 0 at 1.
  LfoRig rig;
  rig.settings(CLfo::kWaveSquare, 0.5f);  // the second half of the cycle outputs 1 x amount
  rig.voice(0, VOICE_ACTIVE);
  ConstantPort third(1.0f / 3.0f);
  ASSERT_EQ(rig.lfo.connectInput(CLfo::kInputAmount, &third.port, 0, 7), 0);
  // At 0.5 Hz a cycle is 2000 blocks. Block 1500 is phase 0.75, in the square's high half, where
  // the output is 10^(3 x 1/3) = 10.
  EXPECT_NEAR(rig.render(1500), 10.0f, 1e-3f);
  rig.lfo.disconnectInput(CLfo::kInputAmount, 0, 7);
  // Block 1750 is phase 0.875, still in the high half. With no input left, x is 0 and the amount
  // settles at 10^0.
  EXPECT_NEAR(rig.render(250), 1.0f, 1e-4f);
}

TEST(Lfo, SixSlotsPerVoiceAndKind) {
  LfoRig rig;
  ConstantPort port(0.1f);
  // Six connections with the same source id fill voice 2's rate slots. The seventh is refused with
  // 1 even though it comes from source 15, so slots are counted, not source ids.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputRate, &port.port, 2, 14), 0);
  EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputRate, &port.port, 2, 15), 1);
  EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputAmount, &port.port, 2, 15), 0);  // its own group
  EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputRate, nullptr, 3, 15), 1);
  EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputRate, &port.port, 32, 15), 1);
  EXPECT_EQ(rig.lfo.connectInput(79, &port.port, 3, 15), 1);
  rig.lfo.disconnectInput(CLfo::kInputRate, 2, 14);  // every slot of that source
  EXPECT_EQ(rig.lfo.connectInput(CLfo::kInputRate, &port.port, 2, 15), 0);
}

TEST(Lfo, WithoutUsersItStopsAndItsOutputIsZeroedOnce) {
  LfoRig rig;
  rig.settings(CLfo::kWaveSawUp, 2.0f);
  rig.render(100);
  // At 2 Hz a cycle is 500 blocks, so after 100 blocks the saw sits at phase 0.2 and outputs -0.6,
  // which the next line needs to be non-zero.
  const double phase = rig.lfo.phase();
  ASSERT_NE(rig.out->samples[0], 0.0f);
  rig.lfo.releaseOutputPort();
  rig.render(1);
  EXPECT_EQ(rig.out->samples[0], 0.0f);
  EXPECT_EQ(rig.out->samples[-1], 0.0f);
  rig.out->samples[0] = 0.5f;  // nobody reads it; a second render leaves it alone
  rig.render(50);
  EXPECT_EQ(rig.out->samples[0], 0.5f);
  // Equal to the phase read before the release, so neither the zeroing render nor the 50 after it
  // advanced the LFO.
  EXPECT_EQ(rig.lfo.phase(), phase);
}

struct HostileCase {
  const char* name;
  float rate, tempo, ratio;
  int syncOn;
  int wave;
  float input;
};

TEST(Lfo, SettingsFarOutsideTheirRangesStayBounded) {
  const HostileCase cases[] = {
      {"huge free rate", 1e30f, 120.0f, 1.0f, 0, CLfo::kWaveSine, 0.0f},
      {"negative free rate", -1e30f, 120.0f, 1.0f, 0, CLfo::kWaveTriangle, 0.0f},
      {"tiny free rate", 1e-30f, 120.0f, 1.0f, 0, CLfo::kWaveSampleHold, 0.0f},
      {"huge tempo and ratio", 1.0f, 1e30f, 1e30f, 1, CLfo::kWaveSawUp, 1e30f},
      {"negative tempo", 1.0f, -1e30f, 2.0f, 1, CLfo::kWaveSquare, -1e30f},
      {"tiny negative ratio", 1.0f, 120.0f, -1e-30f, 1, CLfo::kWaveSine, 1e30f},
      {"zero ratio", 1.0f, 120.0f, 0.0f, 1, CLfo::kWaveSawDown, 0.5f},
      {"wave code far above", 1.0f, 120.0f, 1.0f, 0, 1 << 30, 1e30f},
      {"wave code far below", 1.0f, 120.0f, 1.0f, 0, -(1 << 30), -1e30f},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    LfoRig rig;
    rig.settings(c.wave, c.rate, c.syncOn, c.tempo, c.ratio);
    LfoMessage far;
    far.voice = 1 << 30;
    far.voiceState = VOICE_ACTIVE;
    rig.lfo.setParam(far, CLfo::kMsgVoiceState);
    far.voiceCount = -(1 << 30);
    rig.lfo.setParam(far, CLfo::kMsgVoiceCount);
    ConstantPort input(c.input);
    // Return values are left unchecked; the bounds below must hold whether or not these connect.
    rig.lfo.connectInput(CLfo::kInputRate, &input.port, 0, 3);
    rig.lfo.connectInput(CLfo::kInputAmount, &input.port, 0, 3);
    for (int block = 0; block < 2000; ++block) {
      rig.lfo.render();
      ASSERT_TRUE(std::isfinite(rig.out->samples[0])) << "block " << block;
      // 1000 is the amount's ceiling, 10^3 at x = 1, times a shape whose magnitude is at most 1.
      ASSERT_LE(std::fabs(rig.out->samples[0]), 1000.0f);
    }
    EXPECT_GE(rig.lfo.phase(), 0.0);
    EXPECT_LT(rig.lfo.phase(), 1.0);
    // The rate may leave its own range only by the modulation's factor of 256 in either direction.
    EXPECT_GE(rig.lfo.rateHz(), CLfo::kMinRateHz / 256.0);
    EXPECT_LE(rig.lfo.rateHz(), CLfo::kMaxRateHz * 256.0);
    EXPECT_GE(rig.lfo.wave(), CLfo::kWaveSine);
    EXPECT_LE(rig.lfo.wave(), CLfo::kWaveSampleHold);
  }
}

TEST(Lfo, BuildsItsOwnSineTableWhenTheSetupHasNone) {
  // The engine hands over its table; without one (or one of another size)
  // the LFO's own gives the same wave.
  static float wrongSize[100] = {};
  LfoMessage setup;
  // A count of 100 makes a table of another size, the case in which the LFO must build its own.
  setup.sineTable = wrongSize;
  setup.sineCount = 100;
  CLfo lfo;
  ASSERT_EQ(lfo.init(setup, CLfo::kSetupFromMessage, 44000), 0);
  SignalPort* out = lfo.getOutputPort();
  LfoMessage m;
  m.wave = CLfo::kWaveSine;
  m.rate = 1.0f;
  lfo.setParam(m, CLfo::kMsgSettings);
  // At 1 Hz, 250 one-millisecond blocks reach phase 0.25, the sine's peak of 1.
  for (int i = 0; i < 250; ++i) lfo.render();
  EXPECT_NEAR(out->samples[0], 1.0f, 1e-4f);
}

}  // namespace
