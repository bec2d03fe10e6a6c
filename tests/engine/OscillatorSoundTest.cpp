// What the oscillators sound like, measured: band limiting by spectrum,
// pitch, pulse width, hard sync, the triangle and the VCO3 levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "OscillatorTestSupport.h"

namespace lumo::test {
namespace {

constexpr int kOrder = 15;  // 32768-point spectra

struct AliasCase {
  const char* name;
  float sampleRate;
  float frequency;
  int saw, pulse, triangle;
  float width;
};

class OscillatorAliasTest : public ::testing::TestWithParam<AliasCase> {};

// Every component below 15 kHz that is not a harmonic must be 50 dB under the fundamental.
TEST_P(OscillatorAliasTest, InharmonicComponentsStayFiftyDecibelsDown) {
  const AliasCase& c = GetParam();
  BankRig rig(1, 0, c.sampleRate);
  rig.waves(0, c.saw, c.pulse, c.triangle);
  rig.play(0, {c.frequency, c.width});
  const auto signal = rig.render(0, (1 << kOrder) + 8192);
  const auto db = spectrumDb(signal, kOrder);
  const float fundamental = peakDb(db, kOrder, c.sampleRate, c.frequency - 20, c.frequency + 20);
  const float worst = worstInharmonicDb(db, kOrder, c.sampleRate, c.frequency, 15000.0, 12.0);
  EXPECT_GT(fundamental, -20.0f) << c.name;
  EXPECT_LT(worst, fundamental - 50.0f) << c.name << ": fundamental " << fundamental << " dB, worst alias " << worst;
}

INSTANTIATE_TEST_SUITE_P(Waveforms, OscillatorAliasTest,
                         ::testing::Values(AliasCase{"saw1760at44k", 44100, 1760, 1, 0, 0, 0.5f},
                                           AliasCase{"saw3520at44k", 44100, 3520, 1, 0, 0, 0.5f},
                                           AliasCase{"square1760at44k", 44100, 1760, 0, 1, 0, 0.5f},
                                           AliasCase{"pulse1760at44k", 44100, 1760, 0, 1, 0, 0.2f},
                                           AliasCase{"saw1760at48k", 48000, 1760, 1, 0, 0, 0.5f},
                                           AliasCase{"saw1760at96k", 96000, 1760, 1, 0, 0, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorPitch, Note69AtEightFootIs440Hz) {
  for (const float sampleRate : {44100.0f, 48000.0f, 96000.0f}) {
    BankRig rig(1, 0, sampleRate);
    rig.waves(0, 1, 0, 0);
    rig.play(0, {440.0f, 0.5f});  // note 69, range 8' (factor 1)
    const auto signal = rig.render(0, static_cast<int>(sampleRate * 4));
    EXPECT_NEAR(zeroCrossingFrequency(signal, sampleRate, 4410), 440.0, 0.05) << sampleRate;
  }
}

TEST(OscillatorPitch, DriftMovesThePitchOnlyWhenOn) {
  BankRig rig;
  OscillatorMessage drift;
  drift.driftStep = 0.000002f;
  drift.driftAmount = 10.0f;  // drift parameter at full
  rig.bank.setParam(drift, kMsgDrift);
  rig.waves(0, 1, 0, 0);
  rig.play(0, {440.0f, 0.5f});
  rig.render(0, 44100 * 2);
  const float f = rig.bank.voiceState(0).frequency;
  EXPECT_NE(f, 440.0f);
  EXPECT_NEAR(f, 440.0f, 440.0f * 0.03f);
}

// Pitch inputs in semitones: FM 24 per unit, bend by the bend range (12 after
// init), the modulation mix by the wheel depth (-18 per unit at depth 1).
TEST(OscillatorPitch, ModulationInputsShiftThePitch) {
  struct Case {
    int kind;
    float value;
    int controlFlag;
    double semitones;
  };
  for (const Case& c : {Case{kFmInput, 0.5f, 1, 12.0}, Case{kFmInput, -0.25f, 1, -6.0},
                        Case{kBendInput, 1.0f, 1, 12.0}, Case{kModMixInput, -0.5f, 1, 9.0},
                        Case{kModMixInput, -0.5f, 0, 9.0}}) {
    BankRig rig;
    float samples[9 + 44];
    std::fill(std::begin(samples), std::end(samples), c.value);
    SignalPort input;
    input.samples = samples + 9;
    input.historyLength = 9;
    input.blockLength = 44;
    input.controlFlag = c.controlFlag;
    ASSERT_EQ(rig.bank.connectInput(c.kind, &input, 0, 18), 0);
    OscillatorMessage depth;
    depth.voice = 0;
    depth.wheelDepth = 1.0f;
    rig.bank.setParam(depth, kMsgWheelDepth);
    rig.waves(0, 1, 0, 0);
    rig.play(0, {220.0f, 0.5f});
    const auto signal = rig.render(0, 44100 * 2);
    EXPECT_NEAR(zeroCrossingFrequency(signal, 44100, 4410), 220.0 * std::pow(2.0, c.semitones / 12.0), 0.1)
        << c.kind << " " << c.value;
  }
}

// Several FM and PWM sources share a voice's slots; one let go leaves a
// hole the others are still read around, and a source taken later fills it.
TEST(OscillatorPitch, InputSlotsAddTheSourcesConnectedNow) {
  BankRig rig;
  float buffers[4][9 + 44] = {};
  SignalPort ports[4];
  const float values[4] = {0.1f, 0.2f, 0.3f, 0.05f};
  for (int i = 0; i < 4; ++i) {
    std::fill(std::begin(buffers[i]), std::end(buffers[i]), values[i]);
    ports[i].samples = buffers[i] + 9;
    ports[i].historyLength = 9;
    ports[i].blockLength = 44;
    ports[i].controlFlag = 1;
  }
  rig.waves(0, 0, 1, 0);
  rig.play(0, {220.0f, 0.5f});
  struct Step {
    bool connect;
    int kind, port;
    float fmSum, pwmSum;  // of the sources connected after the step
  };
  const Step steps[] = {
      {true, kFmInput, 0, 0.1f, 0.0f},   {true, kFmInput, 1, 0.3f, 0.0f},  {true, kFmInput, 2, 0.6f, 0.0f},
      {false, kFmInput, 1, 0.4f, 0.0f},  {true, kPwmInput, 0, 0.4f, 0.1f}, {true, kPwmInput, 2, 0.4f, 0.4f},
      {false, kPwmInput, 0, 0.4f, 0.3f}, {true, kFmInput, 3, 0.45f, 0.3f}, {false, kFmInput, 0, 0.35f, 0.3f},
      {false, kFmInput, 2, 0.05f, 0.3f}, {false, kFmInput, 3, 0.0f, 0.3f}, {false, kPwmInput, 2, 0.0f, 0.0f},
  };
  for (const Step& step : steps) {
    if (step.connect) {
      ASSERT_EQ(rig.bank.connectInput(step.kind, &ports[step.port], 0, 10 + step.port), 0);
    } else {
      rig.bank.disconnectInput(step.kind, 0, 10 + step.port);
    }
    for (int block = 0; block < 200; ++block) rig.renderBlock();  // the width settles
    const auto& voice = rig.bank.voiceState(0);
    SCOPED_TRACE(&step - steps);
    const double frequency = 220.0 * std::pow(2.0, 24.0 * step.fmSum / 12.0);
    EXPECT_NEAR(voice.frequency, frequency, frequency * 1e-3);  // the semitone table interpolates
    EXPECT_NEAR(voice.widthSmoothed, 0.5 + 0.499 * step.pwmSum, 0.002);
  }
}

TEST(OscillatorPulseWidth, PwmInputWidensThePulse) {
  BankRig rig;
  float samples[9 + 44] = {};
  SignalPort pwm;
  pwm.samples = samples + 9;
  pwm.historyLength = 9;
  pwm.blockLength = 44;
  pwm.controlFlag = 1;
  pwm.samples[0] = 0.3f;  // width 0.5 + 0.499 x 0.3
  ASSERT_EQ(rig.bank.connectInput(kPwmInput, &pwm, 0, 18), 0);
  rig.waves(0, 0, 1, 0);
  rig.play(0, {100.0f, 0.5f});
  const auto signal = rig.render(0, 44100);
  const auto high = std::count_if(signal.begin() + 4410, signal.end(), [](float x) { return x > 0.0f; });
  EXPECT_NEAR(static_cast<double>(high) / (signal.size() - 4410), 0.5 + 0.499 * 0.3, 0.01);
}

// Duty cycle measured as the share of samples above the pulse's midpoint.
TEST(OscillatorPulseWidth, DutyCycleFollowsTheWidth) {
  for (const float width : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
    BankRig rig;
    rig.waves(0, 0, 1, 0);
    rig.play(0, {100.0f, width});
    const auto signal = rig.render(0, 44100);
    const auto high = std::count_if(signal.begin() + 4410, signal.end(), [](float x) { return x > 0.0f; });
    EXPECT_NEAR(static_cast<double>(high) / (signal.size() - 4410), width, 0.01) << width;
  }
}

TEST(OscillatorPulseWidth, SquareHasNoEvenHarmonicsAndQuarterPulseNoFourth) {
  const auto harmonicDb = [](float width, int harmonic) {
    BankRig rig;
    rig.waves(0, 0, 1, 0);
    rig.play(0, {441.0f, width});
    const auto db = spectrumDb(rig.render(0, (1 << kOrder) + 4096), kOrder);
    const double f = 441.0 * harmonic;
    return peakDb(db, kOrder, 44100, f - 5, f + 5) - peakDb(db, kOrder, 44100, 436, 446);
  };
  EXPECT_LT(harmonicDb(0.5f, 2), -40.0f);
  EXPECT_GT(harmonicDb(0.25f, 2), -10.0f);
  EXPECT_LT(harmonicDb(0.25f, 4), -30.0f);
}

TEST(OscillatorPulseWidth, WidthIsLimitedAndAppliedAtTheNextRisingEdge) {
  BankRig rig;
  rig.waves(0, 0, 1, 0);
  rig.play(0, {2.0f, 0.99f});  // a period of 22050 samples
  rig.render(0, 44 * 4);
  EXPECT_FLOAT_EQ(rig.bank.voiceState(0).width, 0.98f);

  rig.play(0, {2.0f, 0.3f});
  rig.render(0, 44 * 4);
  EXPECT_FLOAT_EQ(rig.bank.voiceState(0).widthSmoothed, 0.3f);
  const auto& v = rig.bank.voiceState(0);
  // No rising edge yet unless the restart phase put one within these samples.
  if (v.tick > 44 * 4 * 512) {
    EXPECT_FLOAT_EQ(v.width, 0.98f);
  }
  rig.render(0, 22050 + 44 * 4);
  EXPECT_FLOAT_EQ(rig.bank.voiceState(0).width, 0.3f);

  rig.waves(0, 0, 0, 1);  // the triangle narrows the range to 0.2..0.8
  rig.play(0, {2.0f, 0.99f});
  rig.render(0, 22050 * 2 + 44 * 4);
  EXPECT_FLOAT_EQ(rig.bank.voiceState(0).width, 0.8f);
}

// VCO1 drives VCO2 (and a third bank) through its synchronisation ports.
// Both run above 1500 Hz, where there is no period jitter, so every
// inharmonic component is an alias.
constexpr float kMaster = 1760.0f;
constexpr float kSlave = 2637.0f;

struct SyncRig {
  SyncRig() : master(1), slave(2), second(3) {
    master.waves(0, 1, 0, 0);
    master.play(0, {kMaster, 0.5f});
    masterSync = master.bank.getOutputPort(kSyncPort, 0);
    for (BankRig* s : {&slave, &second}) {
      s->waves(0, 1, 0, 0);
      s->play(0, {kSlave, 0.5f, 1});
      s->bank.connectInput(kSyncInput, masterSync, 0, 1);
    }
  }
  // Renders in the engine's order and returns both slaves' output.
  void render(int samples, std::vector<float>& first, std::vector<float>& other) {
    while (static_cast<int>(first.size()) < samples) {
      master.renderBlock();
      slave.renderBlock();
      second.renderBlock();
      first.insert(first.end(), slave.ports[0]->samples, slave.ports[0]->samples + 44);
      other.insert(other.end(), second.ports[0]->samples, second.ports[0]->samples + 44);
    }
  }
  BankRig master, slave, second;
  SignalPort* masterSync = nullptr;
};

float relativeDb(const std::vector<float>& db, float at, float reference) {
  return peakDb(db, kOrder, 44100, at - 5, at + 5) - peakDb(db, kOrder, 44100, reference - 5, reference + 5);
}

TEST(OscillatorSync, SlaveTakesTheMastersPeriodAndOnlyTheFirstSlaveIsSynced) {
  SyncRig rig;
  std::vector<float> slave, second;
  rig.render((1 << kOrder) + 8192, slave, second);
  const auto db = spectrumDb(slave, kOrder);
  const float fundamental = peakDb(db, kOrder, 44100, kMaster - 5, kMaster + 5);
  EXPECT_GT(fundamental, -20.0f);
  EXPECT_LT(relativeDb(db, kSlave, kMaster), -40.0f);
  // The synced saw is band-limited too.
  EXPECT_LT(worstInharmonicDb(db, kOrder, 44100, kMaster, 15000.0, 12.0), fundamental - 50.0f);

  // The master's restarts were used up by the first slave: the second runs free.
  const auto free = spectrumDb(second, kOrder);
  EXPECT_GT(peakDb(free, kOrder, 44100, kSlave - 5, kSlave + 5), -20.0f);
  EXPECT_LT(relativeDb(free, kMaster, kSlave), -40.0f);
}

TEST(OscillatorSync, SyncOffLeavesTheSlaveFree) {
  SyncRig rig;
  rig.slave.play(0, {kSlave, 0.5f, 0});
  std::vector<float> slave, second;
  rig.render((1 << kOrder) + 8192, slave, second);
  const auto db = spectrumDb(slave, kOrder);
  EXPECT_LT(relativeDb(db, kMaster, kSlave), -40.0f);
}

TEST(OscillatorTriangle, StartsAfterThirtyOneZerosWithUnitPeakToPeakAndNoDc) {
  BankRig rig;
  rig.waves(0, 0, 0, 1);
  rig.play(0, {220.0f, 0.5f});
  const auto signal = rig.render(0, 44100);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(signal[static_cast<size_t>(i)], 0.0f) << i;
  EXPECT_NE(signal[31], 0.0f);
  const auto begin = signal.begin() + 22050;
  const auto [lo, hi] = std::minmax_element(begin, signal.end());
  EXPECT_NEAR(*hi - *lo, 1.0f, 0.05f);
  const double mean = std::accumulate(begin, signal.end(), 0.0) / std::distance(begin, signal.end());
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(zeroCrossingFrequency(signal, 44100, 4410), 220.0, 0.1);
}

TEST(OscillatorTriangle, TriangleSawAddsTheRampAndStaysBounded) {
  BankRig rig;
  rig.waves(0, 0, 0, 1, 1);
  rig.play(0, {220.0f, 0.5f});
  const auto signal = rig.render(0, 44100);
  const auto [lo, hi] = std::minmax_element(signal.begin() + 22050, signal.end());
  EXPECT_GT(*hi - *lo, 1.0f);
  EXPECT_LT(*hi - *lo, 1.6f);
}

// Notes changing every few milliseconds, far apart, used to leave a little
// of each change in the triangle's running sum until it drifted well past
// its range. Two seconds of random pitches per case: the triangle stays
// within its peak of 0.5 and a small overshoot.
TEST(OscillatorTriangle, StaysInItsRangeUnderFastNoteChanges) {
  struct Case {
    const char* name;
    float lowestHz, highestHz;
    int lowFrequency;
    int blocksPerNote;
    float width;
  };
  const Case cases[] = {
      {"notes 36-96 at 8', a new one every block", 65.0f, 2093.0f, 0, 1, 0.5f},
      {"notes 48-108 at 2', a narrow triangle", 262.0f, 8372.0f, 0, 3, 0.25f},
      {"the lowest range, pitch jumps of 80 dB", 0.2f, 2000.0f, 1, 1, 0.5f},
  };
  for (const Case& c : cases) {
    BankRig rig;
    rig.waves(0, 0, 0, 1);
    uint32_t seed = 12345;
    float peak = 0.0f;
    for (int block = 0; block < 2000; ++block) {
      if (block % c.blocksPerNote == 0) {
        seed = seed * 1664525u + 1013904223u;
        const float position = static_cast<float>(seed >> 8) / 16777216.0f;
        rig.play(0, {c.lowestHz * std::pow(c.highestHz / c.lowestHz, position), c.width, 0, c.lowFrequency});
      }
      rig.renderBlock();
      for (int i = 0; i < 44; ++i) peak = std::max(peak, std::fabs(rig.ports[0]->samples[i]));
    }
    EXPECT_LT(peak, 0.75f) << c.name;
  }
}

// A restart (the triangle switched on again) asked for while an edge is
// pending is taken at that edge, with the pitch that changed meanwhile. The
// phase the restart draws is a fresh start: measuring it again at the new
// rate, as is right for a ramp rewound at the old rate, threw it out of its
// range, further at every later edge under a moving pitch, until it ran away
// to infinity; then every sample fired an edge and rewound, and the block
// never ended. Per case: a pitch modulated sample by sample, the triangle
// switched off and on before every block.
TEST(OscillatorTriangle, RestartAtAPendingEdgeKeepsThePhaseInRange) {
  struct Case {
    const char* name;
    float frequency;
    float depth;  // modulation in units of -18 semitones
  };
  const Case cases[] = {
      {"261 Hz, +-9 semitones", 261.6f, 0.5f},
      {"1 kHz, +-18 semitones", 1000.0f, 1.0f},
      {"4 kHz, +-4.5 semitones", 4000.0f, 0.25f},
  };
  for (const Case& c : cases) {
    BankRig rig;
    float samples[9 + 44] = {};
    SignalPort modulation;
    modulation.samples = samples + 9;
    modulation.historyLength = 9;
    modulation.blockLength = 44;
    modulation.controlFlag = 0;  // a new value every sample
    ASSERT_EQ(rig.bank.connectInput(kModMixInput, &modulation, 0, 18), 0);
    OscillatorMessage depth;
    depth.voice = 0;
    depth.wheelDepth = 1.0f;
    rig.bank.setParam(depth, kMsgWheelDepth);
    rig.waves(0, 0, 0, 1);
    rig.play(0, {c.frequency, 0.8f});
    uint32_t seed = 777;
    double worstRamp = 0.0;
    float peak = 0.0f;
    for (int block = 0; block < 500; ++block) {
      for (int i = -9; i < 44; ++i) {
        seed = seed * 1664525u + 1013904223u;
        modulation.samples[i] = c.depth * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
      }
      rig.waves(0, 0, 0, 0);
      rig.waves(0, 0, 0, 1);
      rig.renderBlock();
      worstRamp = std::max(worstRamp, std::fabs(rig.bank.voiceState(0).ramp));
      ASSERT_LT(worstRamp, 8.0) << c.name << ", block " << block;
      for (int i = 0; i < 44; ++i) peak = std::max(peak, std::fabs(rig.ports[0]->samples[i]));
    }
    EXPECT_LT(peak, 0.75f) << c.name;
  }
}

TEST(OscillatorLevels, Vco3SquareSitsBetweenZeroAndMinusOne) {
  const auto levels = [](int vco3Mode) {
    BankRig rig(vco3Mode ? 3 : 1, vco3Mode);
    rig.waves(0, 0, 1, 0);
    rig.play(0, {100.0f, 0.5f});
    auto signal = rig.render(0, 22050);
    signal.erase(signal.begin(), signal.begin() + 4410);
    std::sort(signal.begin(), signal.end());
    // Medians of the lower and upper quarters: the settled levels, not the ripple.
    return std::make_pair(signal[signal.size() / 8], signal[signal.size() * 7 / 8]);
  };
  const auto vco1 = levels(0);
  EXPECT_NEAR(vco1.first, -0.5f, 0.01f);
  EXPECT_NEAR(vco1.second, 0.5f, 0.01f);
  const auto vco3 = levels(1);
  EXPECT_NEAR(vco3.first, -1.0f, 0.01f);
  EXPECT_NEAR(vco3.second, 0.0f, 0.01f);
}

TEST(OscillatorLevels, InvertedSawFallsWhereTheSawRises) {
  const auto slopeSign = [](int inverted) {
    BankRig rig(3, 1);
    rig.waves(0, 1, 0, 0, 0, inverted);
    rig.play(0, {50.0f, 0.5f});
    const auto s = rig.render(0, 8820);
    double sum = 0.0;
    for (size_t i = 4411; i < s.size(); ++i) sum += std::clamp(s[i] - s[i - 1], -0.01f, 0.01f);
    return sum > 0 ? 1 : -1;
  };
  EXPECT_EQ(slopeSign(0), 1);
  EXPECT_EQ(slopeSign(1), -1);
}

TEST(OscillatorGains, SwitchingAWaveformOffFadesIt) {
  BankRig rig;
  rig.waves(0, 1, 0, 0);
  rig.play(0, {441.0f, 0.5f});
  rig.render(0, 4410);
  rig.waves(0, 0, 0, 0);
  const auto signal = rig.render(0, 44100);
  const auto peakIn = [&](size_t from, size_t length) {
    float peak = 0.0f;
    for (size_t i = from; i < from + length; ++i) peak = std::max(peak, std::fabs(signal[i]));
    return peak;
  };
  EXPECT_GT(peakIn(0, 441), 0.4f);              // still there right after the switch
  EXPECT_LT(peakIn(2205, 441), peakIn(0, 441));  // fading after 50 ms
  EXPECT_GT(peakIn(2205, 441), 0.1f);
  EXPECT_LT(peakIn(30000, 441), 1e-6f);         // gone
}

}  // namespace
}  // namespace lumo::test
