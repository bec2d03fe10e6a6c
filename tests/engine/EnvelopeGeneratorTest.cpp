#include "engine/units/envelope/EnvelopeGenerator.h"
#include "tests/support/PlainPaths.h"

#include <gtest/gtest.h>

#include <iterator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "tests/support/NonFiniteValues.h"

namespace {

using Env = CEnvelopeGenerator;
constexpr int kN = lumo::engine::kBlockLength;
constexpr int kH = lumo::engine::kHistoryLength;
using lumo::testing::kInf;
using lumo::testing::kNaN;

// One generator with gate ports for every voice and its output taken.
class EnvelopeFixture : public ::testing::Test {
 protected:
  void start(int envelopeNumber, float fs = 44100.0f) {
    EnvelopeMessage setup;
    setup.envelopeNumber = envelopeNumber;
    ASSERT_EQ(env.init(setup, Env::kMsgVoiceCount, 44100), 0);
    env.setSampleRate(fs);
    for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
      gatePorts[v].kind = PORT_KIND_GATE;
      gatePorts[v].events = reinterpret_cast<int32_t*>(&gates[v]);
      env.connectGate(Env::kInputGate, &gatePorts[v], v);
      outputs[v] = env.getOutputPort(v);
    }
  }

  void settings(float attack, float decay, float sustain, float release = 1.0f, int voice = 0) {
    EnvelopeMessage m;
    m.voice = voice;
    m.attack = attack;
    m.decay = decay;
    m.sustain = sustain;
    m.release = release;
    env.setParam(m, Env::kMsgSettings);
  }

  // Renders blocks and appends voice v's output to the trace.
  void run(int blocks, int v = 0) {
    for (int b = 0; b < blocks; ++b) {
      env.render();
      gates[v].trigger = 0;
      trace.insert(trace.end(), outputs[v]->samples, outputs[v]->samples + kN);
    }
  }

  // First index at or after `from` where the trace meets the predicate.
  template <typename Pred>
  int firstIndex(int from, Pred pred) const {
    for (int i = from; i < static_cast<int>(trace.size()); ++i) {
      if (pred(trace[i])) return i;
    }
    return -1;
  }

  Env env;
  GateRecord gates[lumo::engine::kMaxVoices];
  SignalPort gatePorts[lumo::engine::kMaxVoices];
  SignalPort* outputs[lumo::engine::kMaxVoices] = {};
  std::vector<float> trace;
};

struct AttackCase {
  int envelopeNumber;
  float fs;
  float attackMs;
  double overshoot;
};

// Time constants until a step from 0 toward `aim` passes `level - 0.001`.
double crossing(double aim, double level) { return std::log(aim / (aim - level + 0.001)); }

class EnvelopeAttack : public EnvelopeFixture, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(EnvelopeAttack, ReachesPeakAfterOneFloorBlockInTheSetTime) {
  const AttackCase c = GetParam();
  start(c.envelopeNumber, c.fs);
  settings(c.attackMs, 100.0f, 0.5f);
  gates[0].gate = 1;
  run(80);

  // A note from silence holds the floor for one block.
  for (int i = 0; i < kN; ++i) ASSERT_EQ(trace[i], 0.0f) << i;
  const int peakAt = firstIndex(kN, [](float x) { return x == 1.0f; });
  const double tau = std::max(c.attackMs, 0.3f) * c.fs / 1000.0;  // 0.3 ms is the shortest attack
  const double expected = kN + crossing(c.overshoot, 1.0) * tau;
  EXPECT_NEAR(peakAt, expected, 2.0);
  // Rising until the peak, never above it.
  for (int i = kN + 1; i <= peakAt; ++i) ASSERT_GT(trace[i], trace[i - 1]) << i;
  for (float x : trace) ASSERT_LE(x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Stages, EnvelopeAttack,
                         ::testing::Values(AttackCase{2, 44100.0f, 10.0f, 1.05},
                                           AttackCase{1, 44100.0f, 10.0f, 1.5},
                                           AttackCase{2, 88200.0f, 10.0f, 1.05},
                                           AttackCase{2, 44100.0f, 0.0f, 1.05},
                                           AttackCase{2, 44100.0f, -5.0f, 1.05}));

TEST_F(EnvelopeFixture, DecaysToExactSustainThenReleasesToFinished) {
  start(2);
  settings(1.0f, 100.0f, 0.5f);
  gates[0].gate = 1;
  run(150);
  const int peakAt = firstIndex(0, [](float x) { return x == 1.0f; });
  ASSERT_GT(peakAt, 0);
  // From the peak toward 0.5 - 0.2: crosses 0.501 after ln(0.7 / 0.201) time constants.
  const int sustainAt = firstIndex(peakAt, [](float x) { return x == 0.5f; });
  ASSERT_GT(sustainAt, peakAt);
  EXPECT_NEAR(sustainAt - peakAt, std::log(0.7 / 0.201) * 4410.0, 3.0);
  for (int i = peakAt; i < sustainAt; ++i) ASSERT_GT(trace[i], 0.5f);
  for (int i = sustainAt; i < static_cast<int>(trace.size()); ++i) ASSERT_EQ(trace[i], 0.5f);
  EXPECT_EQ(env.getStage(0), Env::kStageSustain);
  EXPECT_FALSE(env.isFinished(0));

  gates[0].gate = 0;
  const int releaseFrom = static_cast<int>(trace.size());
  run(1);
  EXPECT_EQ(env.getStage(0), Env::kStageRelease);
  run(150);
  EXPECT_EQ(env.getStage(0), Env::kStageFinished);
  EXPECT_TRUE(env.isFinished(0));
  EXPECT_LT(trace[releaseFrom], 0.5f);
  const int zeroAt = firstIndex(releaseFrom, [](float x) { return x == 0.0f; });
  // Release switch on (mode 1): the release takes the decay time.
  EXPECT_NEAR(zeroAt - releaseFrom, std::log(0.7 / 0.201) * 4410.0, 3.0);
  EXPECT_EQ(trace.back(), 0.0f);

  // The finished voice keeps its output until the engine resets it.
  EnvelopeMessage reset;
  reset.voice = 0;
  env.setParam(reset, Env::kMsgVoiceReset);
  EXPECT_EQ(env.getStage(0), Env::kStageIdle);
  run(1);
  for (int i = -kH; i < kN; ++i) EXPECT_EQ(outputs[0]->samples[i], 0.0f);
}

struct ReleaseCase {
  int releaseMode;
  float decayMs;
  double expectedTauMs;
};

class EnvelopeReleaseTime : public EnvelopeFixture,
                            public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(EnvelopeReleaseTime, FollowsReleaseSwitch) {
  const ReleaseCase c = GetParam();
  start(2);
  env.setReleaseMode(c.releaseMode);
  settings(1.0f, c.decayMs, 0.5f);
  gates[0].gate = 1;
  run(1400);
  ASSERT_EQ(env.getStage(0), Env::kStageSustain);
  gates[0].gate = 0;
  const int from = static_cast<int>(trace.size());
  run(300);
  const int zeroAt = firstIndex(from, [](float x) { return x == 0.0f; });
  EXPECT_NEAR(zeroAt - from, std::log(0.7 / 0.201) * c.expectedTauMs * 44.1, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, EnvelopeReleaseTime,
                         ::testing::Values(ReleaseCase{1, 20.0f, 20.0}, ReleaseCase{0, 1000.0f, 50.0},
                                           ReleaseCase{0, 20.0f, 3.5}, ReleaseCase{0, 100.0f, 10.0},
                                           ReleaseCase{1, 1.0f, 3.5}));

TEST_F(EnvelopeFixture, RetriggerRestartsAttackWithRaisedPeak) {
  start(2);
  settings(1.0f, 5.0f, 0.5f);
  gates[0].gate = 1;
  run(30);
  ASSERT_EQ(trace.back(), 0.5f);
  trace.clear();
  gates[0].trigger = 1;  // a new note on a held voice
  run(30);
  // Attack from 0.5 at once (no floor block), peak 0.5 * 0.45 + 1.
  EXPECT_GT(trace[0], 0.5f);
  float peak = 0.0f;
  for (float x : trace) peak = std::max(peak, x);
  EXPECT_FLOAT_EQ(peak, 1.225f);
  EXPECT_EQ(trace.back(), 0.5f);

  // A gate on during the release restarts from the current value too.
  gates[0].gate = 0;
  trace.clear();
  run(1);
  const float during = trace.back();
  ASSERT_GT(during, 0.0f);
  ASSERT_LT(during, 0.5f);
  gates[0].gate = 1;
  trace.clear();
  run(1);
  EXPECT_EQ(env.getStage(0), Env::kStageAttack);
  EXPECT_GT(trace[0], during);
}

TEST_F(EnvelopeFixture, HoldFlagKeepsSustainUntilReleaseSwitchChanges) {
  start(2);
  settings(1.0f, 5.0f, 0.6f, -1.0f);  // decay at maximum: hold
  gates[0].gate = 1;
  run(20);
  EXPECT_EQ(env.getStage(0), Env::kStageRelease);  // held state at the sustain level
  gates[0].gate = 0;
  run(50);
  EXPECT_EQ(trace.back(), 0.6f);
  EXPECT_FALSE(env.isFinished(0));

  env.setReleaseMode(0);  // a change of the switch clears the hold
  run(50);
  EXPECT_TRUE(env.isFinished(0));
  EXPECT_EQ(trace.back(), 0.0f);

  // A settings message with a non-negative release clears the hold as well.
  EnvelopeMessage reset;
  env.setParam(reset, Env::kMsgVoiceReset);
  settings(1.0f, 5.0f, 0.6f, -1.0f);
  gates[0].gate = 1;
  run(20);
  gates[0].gate = 0;
  run(5);
  ASSERT_FALSE(env.isFinished(0));
  settings(1.0f, 5.0f, 0.6f, 5.0f);
  run(50);
  EXPECT_TRUE(env.isFinished(0));
}

TEST_F(EnvelopeFixture, SustainPedalHoldsThenReleasesEvenWithKeyDown) {
  start(2);
  settings(1.0f, 5.0f, 0.4f);
  env.setSustainPedal(1);
  gates[0].gate = 1;
  run(20);
  EXPECT_EQ(env.getStage(0), Env::kStageRelease);
  EXPECT_EQ(trace.back(), 0.4f);
  gates[0].gate = 0;
  run(20);
  EXPECT_EQ(trace.back(), 0.4f);
  env.setSustainPedal(0);
  run(30);
  EXPECT_TRUE(env.isFinished(0));

  // Key still down: lifting the pedal releases the voice.
  EnvelopeMessage reset;
  env.setParam(reset, Env::kMsgVoiceReset);
  env.setSustainPedal(1);
  gates[0].gate = 1;
  run(20);
  env.setSustainPedal(0);
  run(30);
  EXPECT_TRUE(env.isFinished(0));
}

TEST_F(EnvelopeFixture, ResetSilencesEvenWhenTheGateFallsInTheSameBlock) {
  start(2);
  settings(1.0f, 1000.0f, 0.8f);
  gates[0].gate = 1;
  run(10);
  ASSERT_GT(trace.back(), 0.5f);
  EnvelopeMessage reset;
  env.setParam(reset, Env::kMsgVoiceReset);  // all notes off: reset, then the note-off arrives
  gates[0].gate = 0;
  trace.clear();
  run(1);
  EXPECT_TRUE(env.isFinished(0));
  for (float x : trace) EXPECT_EQ(x, 0.0f);
}

TEST_F(EnvelopeFixture, ResetMessageClampsVoiceIndex) {
  start(2);
  settings(1.0f, 5.0f, 0.5f, 1.0f, 0);
  settings(1.0f, 5.0f, 0.5f, 1.0f, 31);
  gates[0].gate = 1;
  gates[31].gate = 1;
  run(3);
  EnvelopeMessage m;
  m.voice = -1;
  env.setParam(m, Env::kMsgVoiceReset);
  EXPECT_EQ(env.getStage(0), Env::kStageIdle);
  m.voice = 99;
  env.setParam(m, Env::kMsgVoiceReset);
  EXPECT_EQ(env.getStage(31), Env::kStageIdle);
}

TEST_F(EnvelopeFixture, ModulationInputsScaleSustainAndTimes) {
  start(2);
  float sustainMod[kN + kH] = {};
  float attackMod[kN + kH] = {};
  SignalPort sustainPort, attackPort;
  sustainPort.samples = sustainMod + kH;
  attackPort.samples = attackMod + kH;
  sustainMod[kH] = 1.0f;   // S = setting * (1 + 1)
  attackMod[kH] = 0.01f;   // T = A + 1000 * 0.01 = 11 ms
  ASSERT_EQ(env.connectInput(Env::kInputSustain, &sustainPort, 0, 14), 0);
  ASSERT_EQ(env.connectInput(Env::kInputAttack, &attackPort, 0, 15), 0);
  settings(1.0f, 5.0f, 0.25f);
  gates[0].gate = 1;
  run(60);
  const int peakAt = firstIndex(0, [](float x) { return x == 1.0f; });
  EXPECT_NEAR(peakAt, kN + crossing(1.05, 1.0) * 11.0 * 44.1, 2.0);
  EXPECT_EQ(trace.back(), 0.5f);

  // Removing the route restores the plain setting (a lowered sustain decays to it).
  env.disconnectInput(Env::kInputSustain, 0, 14);
  run(40);
  EXPECT_EQ(trace.back(), 0.25f);
}

TEST_F(EnvelopeFixture, InputGroupsRefuseSeventhSlotAndUnknownKinds) {
  start(1);
  SignalPort port;
  float sample[kN + kH] = {};
  port.samples = sample + kH;
  for (int kind : {Env::kInputSustain, Env::kInputAttack, Env::kInputDecay, Env::kInputLevel}) {
    for (int slot = 0; slot < Env::kSlotsPerInput; ++slot) {
      EXPECT_EQ(env.connectInput(kind, &port, 3, slot), 0) << kind;
    }
    EXPECT_EQ(env.connectInput(kind, &port, 3, 9), 1) << kind;
    env.disconnectInput(kind, 3, 2);
    EXPECT_EQ(env.connectInput(kind, &port, 3, 9), 0) << kind;
  }
  EXPECT_EQ(env.connectInput(6, &port, 3, 1), 1);
  EXPECT_EQ(env.connectInput(Env::kInputSustain, nullptr, 3, 1), 1);
  EXPECT_EQ(env.connectInput(Env::kInputSustain, &port, 32, 1), 1);
  EXPECT_EQ(env.connectInput(Env::kInputSustain, &port, -1, 1), 1);
}

TEST_F(EnvelopeFixture, WithoutUsersReportsIdleAndClearsOnce) {
  start(2);
  settings(1.0f, 5.0f, 0.5f);
  gates[0].gate = 1;
  run(5);
  ASSERT_GT(outputs[0]->samples[kN - 1], 0.0f);
  for (int v = 0; v < lumo::engine::kMaxVoices; ++v) env.releaseOutputPort();
  EXPECT_EQ(env.getStage(0), Env::kStageIdle);
  env.render();
  for (int i = -kH; i < kN; ++i) ASSERT_EQ(outputs[0]->samples[i], 0.0f);
}

TEST(EnvelopeLifecycle, FreeTwiceAndRenderAfterFreeAreHarmless) {
  Env env;
  env.render();  // before init
  EnvelopeMessage setup;
  ASSERT_EQ(env.init(setup, Env::kMsgVoiceCount, 44100), 0);
  env.getOutputPort(0);
  env.freeBuffers();
  env.freeBuffers();
  env.render();
  setup.blockLength = 0;
  EXPECT_EQ(env.init(setup, Env::kMsgVoiceCount, 44100), 1);
  // Other ids use the generator's own dimensions.
  EXPECT_EQ(env.init(setup, 7, 44100), 0);
  EXPECT_EQ(env.blockLength(), 44);
  EXPECT_EQ(env.historyLength(), 12);
}

// Any parameter value and any modulation input keeps the contour finite.
TEST_F(EnvelopeFixture, ExtremeSettingsAndInputsStayFinite) {
  start(2);
  const float values[] = {0.0f, -1.0f, 1e-30f, 1e5f, -1e5f, 1e30f, -1e30f, kInf, -kInf, kNaN};
  float mod[kN + kH] = {};
  SignalPort modPort;
  modPort.samples = mod + kH;
  for (int kind : {Env::kInputSustain, Env::kInputAttack, Env::kInputDecay, Env::kInputLevel}) {
    ASSERT_EQ(env.connectInput(kind, &modPort, 0, 20), 0);
  }
  env.setSampleRate(0.0f);  // ignored
  env.setSampleRate(kNaN);  // ignored
  int round = 0;
  for (float a : values) {
    for (float d : values) {
      const float s = values[round % 10];
      mod[kH] = values[(round * 7 + 3) % 10];
      env.setSustainPedal(round % 3 == 0);
      settings(a, d, s, d);
      gates[0].gate = 1;
      gates[0].trigger = round % 2;
      trace.clear();
      run(3);
      gates[0].gate = 0;
      run(3);
      for (float x : trace) ASSERT_TRUE(std::isfinite(x)) << a << " " << d << " " << s;
      ++round;
    }
  }
}

// A steady contour is filled instead of stepped, and moving contours of
// several voices are stepped side by side: the output must stay the same bit
// for bit as a generator that steps every voice alone, every sample. Each
// case plays six voices whose times differ, so they move in and out of step.
struct SteadyCase {
  const char* name;
  float attack, decay, sustain, release;
  int releaseMode;
  int gateOffAt;      // block of the gate's fall, -1 never
  int retriggerAt;    // block of a new gate, -1 never
  int pedalFrom, pedalTo;  // blocks with the sustain pedal down
  float sustainWiggle;     // sustain input, changed every 7 blocks
  // A message at block changeAt (all voices), when most of them sit parked
  // at their sustain: what it changes must move them off it.
  enum class Change { None, Sustain, HoldOn, HoldOff, ReleaseSwitch, SustainInput, Reset } change = Change::None;
  int changeAt = -1;
};

// The case's message to every voice of a generator.
void change(Env& env, const SteadyCase& c, SignalPort& sustainPort) {
  using Change = SteadyCase::Change;
  if (c.change == Change::ReleaseSwitch) {
    env.setReleaseMode(1 - c.releaseMode);
    return;
  }
  for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
    EnvelopeMessage m;
    m.voice = v;
    switch (c.change) {
      case Change::Sustain:
      case Change::HoldOn:
      case Change::HoldOff:
        m.attack = c.attack * (1.0f + 0.4f * v);
        m.decay = c.decay * (1.0f + 0.3f * v);
        m.sustain = c.change == Change::Sustain ? c.sustain * 0.5f : c.sustain;
        m.release = c.change == Change::HoldOn ? -1.0f : 1.0f;
        env.setParam(m, Env::kMsgSettings);
        break;
      case Change::SustainInput:
        ASSERT_EQ(env.connectInput(Env::kInputSustain, &sustainPort, v, 14), 0);
        break;
      case Change::Reset:
        env.setParam(m, Env::kMsgVoiceReset);
        break;
      default:
        break;
    }
  }
}

TEST(EnvelopeSteadyFill, SameSamplesAsSteppingEveryVoiceAloneBitForBit) {
  // More voices than one group steps side by side, so that full, partial and lone groups all occur.
  constexpr int kVoices = 11;
  const SteadyCase cases[] = {
      {"decay to sustain, release to finished", 1.0f, 20.0f, 0.5f, 1.0f, 1, 60, -1, -1, -1, 0.0f},
      {"full sustain", 2.0f, 50.0f, 1.0f, 1.0f, 0, 80, -1, -1, -1, 0.0f},
      {"zero sustain", 0.0f, 5.0f, 0.0f, 1.0f, 1, 40, -1, -1, -1, 0.0f},
      {"negative zero sustain", 1.0f, 5.0f, -0.0f, 1.0f, 1, 40, -1, -1, -1, 0.0f},
      {"hold flag", 1.0f, 5.0f, 0.4f, -1.0f, 1, 30, -1, -1, -1, 0.0f},
      {"pedal", 1.0f, 5.0f, 0.4f, 1.0f, 1, 30, -1, 10, 50, 0.0f},
      {"pedal down and up at a held sustain", 1.0f, 5.0f, 0.4f, 1.0f, 1, -1, -1, 40, 70, 0.0f},
      {"retrigger in release", 3.0f, 10.0f, 0.6f, 1.0f, 0, 30, 45, -1, -1, 0.0f},
      {"moving sustain", 1.0f, 8.0f, 0.3f, 1.0f, 1, 90, -1, -1, -1, 0.5f},
      // Messages to voices parked for many blocks.
      {"new sustain setting", 1.0f, 5.0f, 0.4f, 1.0f, 1, 110, -1, -1, -1, 0.0f, SteadyCase::Change::Sustain, 60},
      {"hold set, then the gate falls", 1.0f, 5.0f, 0.4f, 1.0f, 1, 80, -1, -1, -1, 0.0f, SteadyCase::Change::HoldOn, 60},
      {"hold cleared after the gate fell", 1.0f, 5.0f, 0.4f, -1.0f, 1, 30, -1, -1, -1, 0.0f, SteadyCase::Change::HoldOff, 70},
      {"release switch turned under hold", 1.0f, 5.0f, 0.4f, -1.0f, 1, 30, -1, -1, -1, 0.0f, SteadyCase::Change::ReleaseSwitch, 70},
      {"sustain input wired", 1.0f, 5.0f, 0.4f, 1.0f, 1, 110, -1, -1, -1, 0.0f, SteadyCase::Change::SustainInput, 60},
      {"voice reset", 1.0f, 5.0f, 0.4f, 1.0f, 1, 80, 95, -1, -1, 0.0f, SteadyCase::Change::Reset, 60},
  };
  for (int k = 0; k < 2 * static_cast<int>(std::size(cases)); ++k) {
    const SteadyCase& c = cases[k / 2];
    const bool wide = k % 2 == 0;  // the AVX2 kernel where the processor has it, or the SSE2 one
    SCOPED_TRACE(testing::Message() << c.name << (wide ? "" : ", SSE2"));
    Env envs[2];
    GateRecord gates[2][kVoices];
    SignalPort gatePorts[2][kVoices], sustainPorts[2];
    float sustainInputs[2][kN + kH] = {};
    SignalPort* outputs[2][kVoices] = {};
    // The steady one reads a gate only after a write, as in the engine.
    uint32_t gateWrites[lumo::engine::kMaxVoices] = {};
    for (int n = 0; n < 2; ++n) {
      EnvelopeMessage setup;
      setup.envelopeNumber = 2;
      ASSERT_EQ(envs[n].init(setup, Env::kMsgVoiceCount, 44100), 0);
      envs[n].setSampleRate(44100.0f);
      lumo::engine::PlainPaths::allowSteadyFill(envs[n], n == 0);
      lumo::engine::PlainPaths::allowVoiceLanes(envs[n], n == 0);
      lumo::engine::PlainPaths::allowWideLanes(envs[n], wide);
      if (n == 0) envs[n].watchGateWrites(gateWrites);
      envs[n].setReleaseMode(c.releaseMode);
      sustainPorts[n].samples = sustainInputs[n] + kH;
      for (int v = 0; v < kVoices; ++v) {
        gatePorts[n][v].kind = PORT_KIND_GATE;
        gatePorts[n][v].events = reinterpret_cast<int32_t*>(&gates[n][v]);
        envs[n].connectGate(Env::kInputGate, &gatePorts[n][v], v);
        if (c.sustainWiggle != 0.0f) {
          ASSERT_EQ(envs[n].connectInput(Env::kInputSustain, &sustainPorts[n], v, 14), 0);
        }
        outputs[n][v] = envs[n].getOutputPort(v);
        EnvelopeMessage m;
        m.voice = v;
        m.attack = c.attack * (1.0f + 0.4f * v);
        m.decay = c.decay * (1.0f + 0.3f * v);
        m.sustain = c.sustain;
        m.release = c.release;
        envs[n].setParam(m, Env::kMsgSettings);
        gates[n][v].gate = 1;
      }
    }
    int constantBlocks = 0;
    for (int block = 0; block < 160; ++block) {
      for (int n = 0; n < 2; ++n) {
        for (int v = 0; v < kVoices; ++v) {
          const bool off = c.gateOffAt >= 0 && block == c.gateOffAt + v;
          const bool on = c.retriggerAt >= 0 && block == c.retriggerAt + v;
          if (off) gates[n][v].gate = 0;
          if (on) gates[n][v].gate = 1;
          if (n == 0 && (off || on)) ++gateWrites[v];
        }
        envs[n].setSustainPedal(block >= c.pedalFrom && block < c.pedalTo ? 1 : 0);
        const bool inputWired = c.change == SteadyCase::Change::SustainInput && block >= c.changeAt;
        sustainInputs[n][kH] = inputWired ? 0.25f : (block / 7) % 2 == 1 ? c.sustainWiggle : 0.0f;
        if (block == c.changeAt) change(envs[n], c, sustainPorts[n]);
        envs[n].render();
        for (GateRecord& gate : gates[n]) gate.trigger = 0;
      }
      for (int v = 0; v < kVoices; ++v) {
        const float* filled = outputs[0][v]->samples;
        ASSERT_EQ(std::memcmp(filled - kH, outputs[1][v]->samples - kH, sizeof(float) * (kN + kH)), 0)
            << "block " << block << ", voice " << v;
        ASSERT_EQ(envs[0].getStage(v), envs[1].getStage(v)) << "block " << block << ", voice " << v;
        if (std::count(filled, filled + kN, filled[0]) == kN) ++constantBlocks;
      }
    }
    EXPECT_GT(constantBlocks, 10);  // the steady stretches were there to be filled
  }
}

}  // namespace
