#include "engine/units/mixer/SourceMixer.h"
#include "tests/support/PlainPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "tests/support/NonFiniteValues.h"

namespace {

constexpr int kN = lumo::engine::kBlockLength;
constexpr int kH = lumo::engine::kHistoryLength;
using lumo::testing::kInf;
using lumo::testing::kNaN;

// An input signal port over its own history + block buffer.
struct Input {
  Input() { port.samples = buffer + kH; port.historyLength = kH; port.blockLength = kN; }
  void fill(float value) { std::fill(port.samples, port.samples + kN, value); }
  float buffer[kH + kN] = {};
  SignalPort port;
};

double levelCoefficient(double ms) { return 1.0 - std::exp(-1.0 / (ms * 44.1)); }

// A mixer wired as the engine wires it: channels 0-4 sum into the main mix
// (read from channel 0), channels 5-6 into the modulation mix (channel 5).
class MixerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MixerMessage setup;
    ASSERT_EQ(mixer.init(setup, CSourceMixer::kMsgVoiceCount, 44100), 0);
    mixer.setSampleRate(44100.0f);
    for (int c = 1; c < 7; ++c) send(CSourceMixer::kMsgContinues, [&](MixerMessage& m) {
      m.channel = c;
      m.continues = c == 5 ? 0 : 1;
    });
    main = mixer.getOutputPort(CSourceMixer::kMainMixChannel, 0);
    mod = mixer.getOutputPort(CSourceMixer::kModulationMixChannel, 0);
    setState(0, VOICE_ACTIVE);
    for (int c = 0; c < 7; ++c) mixer.connectInput(c, &inputs[c].port, 0);
  }

  template <typename F>
  void send(int id, F fill) {
    MixerMessage m;
    fill(m);
    mixer.setParam(m, id);
  }
  void setLevel(int channel, float level, int voice = 0) {
    send(CSourceMixer::kMsgLevel, [&](MixerMessage& m) {
      m.channel = channel;
      m.voice = voice;
      m.level = level;
    });
  }
  void setState(int voice, int32_t state) {
    send(CSourceMixer::kMsgVoiceState, [&](MixerMessage& m) {
      m.voice = voice;
      m.voiceState = state;
    });
  }
  void setSoftClip(int channel, int on) {
    send(CSourceMixer::kMsgSoftClip, [&](MixerMessage& m) {
      m.channel = channel;
      m.softClip = on;
    });
  }
  // Levels jump when the voice is idle: start every test from settled levels.
  void settle() {
    setState(0, VOICE_IDLE);
    mixer.render();
    setState(0, VOICE_ACTIVE);
  }

  CSourceMixer mixer;
  Input inputs[8];
  SignalPort* main = nullptr;
  SignalPort* mod = nullptr;
};

struct RampCase {
  bool setRate;
  double timeMs;
};
class MixerRamp : public MixerFixture, public ::testing::WithParamInterface<RampCase> {};

TEST_P(MixerRamp, LevelStepRampsOverBlocksAndSnapsNearTarget) {
  const RampCase c = GetParam();
  if (!c.setRate) {  // the coefficient computed by init, before any rate change
    MixerMessage setup;
    ASSERT_EQ(mixer.init(setup, CSourceMixer::kMsgVoiceCount, 44100), 0);
    main = mixer.getOutputPort(0, 0);
    setState(0, VOICE_ACTIVE);
    mixer.connectInput(0, &inputs[0].port, 0);
  }
  inputs[0].fill(1.0f);
  setLevel(0, 1.0f);
  const double k = levelCoefficient(c.timeMs);
  double g = 0.0;
  for (int block = 0; block < 3; ++block) {
    mixer.render();
    for (int i = 0; i < kN; ++i) {
      g += (1.0 - g) * k;
      ASSERT_NEAR(main->samples[i], g, 1e-4) << block << ":" << i;
    }
  }
  ASSERT_LT(main->samples[kN - 1], 1.0f);
  // Within 0.0001 of the target the block is scaled by the exact target.
  for (int block = 0; block < 400; ++block) mixer.render();
  for (int i = 0; i < kN; ++i) EXPECT_EQ(main->samples[i], 1.0f);
  EXPECT_EQ(mixer.currentLevel(0, 0), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Coefficients, MixerRamp,
                         ::testing::Values(RampCase{true, 5.0}, RampCase{false, 2.0}));

TEST_F(MixerFixture, GroupsSumTheirChannels) {
  const float values[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  const float levels[7] = {1.0f, 0.5f, 0.25f, 2.0f, 0.5f, 0.5f, 0.25f};
  for (int c = 0; c < 7; ++c) {
    inputs[c].fill(values[c]);
    setLevel(c, levels[c]);
  }
  settle();
  mixer.render();
  const float mainSum = 0.1f + 0.1f + 0.075f + 0.8f + 0.25f;
  const float modSum = 0.3f + 0.175f;
  for (int i = 0; i < kN; ++i) {
    ASSERT_NEAR(main->samples[i], mainSum, 1e-6);
    ASSERT_NEAR(mod->samples[i], modSum, 1e-6);
  }
  // History carries the previous block.
  mixer.render();
  EXPECT_NEAR(main->samples[-1], mainSum, 1e-6);
}

TEST_F(MixerFixture, SilentFirstChannelLeavesSecondAloneWithItsControlFlag) {
  inputs[0].fill(0.9f);
  inputs[1].fill(0.25f);
  inputs[1].port.controlFlag = 0;
  setLevel(0, 0.0f);
  setLevel(1, 1.0f);
  settle();
  mixer.render();
  EXPECT_EQ(main->controlFlag, 0);
  for (int i = 0; i < kN; ++i) ASSERT_EQ(main->samples[i], 0.25f);

  inputs[1].port.controlFlag = 1;  // a block-constant source
  mixer.render();
  EXPECT_EQ(main->controlFlag, 1);
  EXPECT_EQ(main->samples[0], 0.25f);
}

TEST_F(MixerFixture, BlockConstantInputSpreadsOverBlockInMixedGroup) {
  inputs[0].port.controlFlag = 1;
  inputs[0].port.samples[0] = 0.5f;  // only sample 0 is meaningful
  for (int i = 1; i < kN; ++i) inputs[0].port.samples[i] = 123.0f;
  for (int i = 0; i < kN; ++i) inputs[1].port.samples[i] = 0.01f * i;
  setLevel(0, 1.0f);
  setLevel(1, 1.0f);
  settle();
  mixer.render();
  EXPECT_EQ(main->controlFlag, 0);
  for (int i = 0; i < kN; ++i) ASSERT_NEAR(main->samples[i], 0.5f + 0.01f * i, 1e-6);
}

struct AmCase {
  float sum;
  float factor;
};
class MixerAm : public MixerFixture, public ::testing::WithParamInterface<AmCase> {};

TEST_P(MixerAm, ModulationSumScalesLevelByPowerOfTen) {
  Input am1, am2;
  am1.port.controlFlag = am2.port.controlFlag = 1;
  am1.port.samples[0] = GetParam().sum * 0.5f;
  am2.port.samples[0] = GetParam().sum * 0.5f;
  ASSERT_EQ(mixer.connectAmInput(0, &am1.port, 0, 18), 0);
  ASSERT_EQ(mixer.connectAmInput(0, &am2.port, 0, 19), 0);
  inputs[0].fill(1.0f);
  setLevel(0, 0.1f);
  settle();
  for (int block = 0; block < 600; ++block) mixer.render();
  EXPECT_NEAR(main->samples[kN - 1], 0.1f * GetParam().factor, 1e-4 * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Sums, MixerAm,
                         ::testing::Values(AmCase{0.5f, 10.0f}, AmCase{2.0f, 158.48932f},
                                           AmCase{-2.0f, 0.0063095734f}, AmCase{0.0f, 1.0f},
                                           AmCase{kNaN, 1.0f}, AmCase{kInf, 158.48932f}));

TEST_F(MixerFixture, AmSlotsFillInOrderAndEmptyBySource) {
  Input am;
  for (int s = 0; s < CSourceMixer::kAmSlots; ++s) EXPECT_EQ(mixer.connectAmInput(1, &am.port, 0, 20 + s), 0);
  EXPECT_EQ(mixer.connectAmInput(1, &am.port, 0, 40), 1);
  EXPECT_EQ(mixer.connectAmInput(1, nullptr, 0, 41), 1);
  mixer.disconnectAmInput(1, 0, 22);
  EXPECT_EQ(mixer.connectAmInput(1, &am.port, 0, 40), 0);
  // Out-of-range channel and voice are clamped onto channel 7 and voice 31.
  EXPECT_EQ(mixer.connectAmInput(99, &am.port, 77, 5), 0);
}

struct ExternalCase {
  float input;
  float expected;
  bool overload;
};
class MixerExternal : public MixerFixture, public ::testing::WithParamInterface<ExternalCase> {};

TEST_P(MixerExternal, LimitedAndPositiveExcursionsFlagged) {
  const ExternalCase c = GetParam();
  inputs[CSourceMixer::kExternalInputChannel].fill(c.input);
  setLevel(CSourceMixer::kExternalInputChannel, 1.0f);
  settle();
  EXPECT_FALSE(mixer.takeExternalInputOverload());
  mixer.render();
  for (int i = 0; i < kN; ++i) ASSERT_EQ(main->samples[i], c.expected);
  EXPECT_EQ(mixer.takeExternalInputOverload(), c.overload);
  EXPECT_FALSE(mixer.takeExternalInputOverload());  // taking it clears it
}

INSTANTIATE_TEST_SUITE_P(Inputs, MixerExternal,
                         ::testing::Values(ExternalCase{1.0f, 1.0f, true}, ExternalCase{-1.0f, -1.0f, false},
                                           ExternalCase{0.9f, 0.9f, false}, ExternalCase{10.0f, 4.0f, true},
                                           ExternalCase{-1e5f, -4.0f, false}, ExternalCase{kNaN, 0.0f, false},
                                           ExternalCase{kInf, 4.0f, true}));

TEST_F(MixerFixture, SoftClipActsPerChannelOnPerSampleInputsOnly) {
  for (int c : {0, 1, 2}) setLevel(c, 1.0f);
  settle();
  setSoftClip(1, 1);
  setSoftClip(2, 1);
  inputs[0].fill(0.0f);
  inputs[1].fill(0.0f);
  inputs[2].fill(0.0f);
  inputs[2].port.controlFlag = 1;
  inputs[1].fill(20.0f);
  for (int block = 0; block < 6; ++block) mixer.render();
  // Saturated: the clipper's ceiling atan(10) times its FIR gain, about 1.48.
  for (int i = 0; i < kN; ++i) ASSERT_NEAR(main->samples[i], 1.4804f, 0.01f);
  inputs[1].fill(-1e5f);
  for (int block = 0; block < 6; ++block) mixer.render();
  for (int i = 0; i < kN; ++i) ASSERT_NEAR(main->samples[i], -1.4804f, 0.01f);

  // A clipped channel leaves the unclipped channel 0 and a block-constant channel 2 untouched.
  inputs[1].fill(0.0f);
  for (int block = 0; block < 4; ++block) mixer.render();
  inputs[0].fill(3.0f);
  inputs[2].fill(5.0f);
  mixer.render();
  EXPECT_NEAR(main->samples[kN - 1], 8.0f, 1e-4);
}

TEST_F(MixerFixture, IdleVoiceIsClearedOnceAndLevelsJump) {
  inputs[0].fill(0.5f);
  setLevel(0, 1.0f);
  mixer.render();
  ASSERT_GT(main->samples[1], 0.0f);
  ASSERT_LT(mixer.currentLevel(0, 0), 1.0f);
  setState(0, VOICE_IDLE);
  for (int i = -kH; i < kN; ++i) ASSERT_EQ(main->samples[i], 0.0f);
  mixer.render();
  EXPECT_EQ(mixer.currentLevel(0, 0), 1.0f);
  for (int i = 0; i < kN; ++i) ASSERT_EQ(main->samples[i], 0.0f);

  // Free running renders idle voices too.
  send(CSourceMixer::kMsgFreeRunningOn, [](MixerMessage&) {});
  mixer.render();
  EXPECT_EQ(main->samples[0], 0.5f);
  send(CSourceMixer::kMsgFreeRunningOff, [](MixerMessage&) {});
  mixer.render();
  EXPECT_EQ(main->samples[1], 0.0f);
}

TEST_F(MixerFixture, ChannelsWithoutUsersAreNotRendered) {
  // Channel 7 starts its own group and nobody reads it.
  mixer.connectInput(7, &inputs[7].port, 0);
  inputs[7].fill(1.0f);
  setLevel(7, 1.0f);
  SignalPort* seven = mixer.getOutputPort(7, 0);
  mixer.releaseOutputPort(7);
  mixer.render();  // clears once after its last user left
  for (int block = 0; block < 3; ++block) mixer.render();
  for (int i = 0; i < kN; ++i) ASSERT_EQ(seven->samples[i], 0.0f);

  // A main mix whose reader left is cleared once and stops rendering.
  inputs[0].fill(1.0f);
  setLevel(0, 1.0f);
  mixer.render();
  mixer.releaseOutputPort(0);
  mixer.releaseOutputPort(0);  // not below zero
  mixer.render();
  for (int i = -kH; i < kN; ++i) ASSERT_EQ(main->samples[i], 0.0f);
}

TEST_F(MixerFixture, ContinuingChannelWithoutGroupReaderDoesNotAccumulate) {
  mixer.releaseOutputPort(CSourceMixer::kModulationMixChannel);
  SignalPort* six = mixer.getOutputPort(6, 0);
  inputs[6].fill(0.25f);
  setLevel(6, 1.0f);
  inputs[0].fill(0.5f);
  setLevel(0, 1.0f);
  settle();
  for (int block = 0; block < 5; ++block) mixer.render();
  for (int i = 0; i < kN; ++i) {
    ASSERT_EQ(six->samples[i], 0.25f);
    ASSERT_EQ(mod->samples[i], 0.25f);  // rebuilt every block, not summed across blocks
    ASSERT_EQ(main->samples[i], 0.5f);
  }
}

TEST_F(MixerFixture, MessagesClampChannelAndVoice) {
  setLevel(12, 0.7f, -3);  // channel 7, voice 0
  EXPECT_EQ(mixer.getOutputPort(12, -3), mixer.getOutputPort(7, 0));
  settle();
  EXPECT_EQ(mixer.currentLevel(7, 0), 0.7f);
  setLevel(3, kNaN, 40);  // voice 31
  setState(31, VOICE_IDLE);
  mixer.render();
  EXPECT_EQ(mixer.currentLevel(3, 31), 0.0f);

  // Continuation: channel 0 always starts a group; channels above 7 mean 7.
  send(CSourceMixer::kMsgContinues, [](MixerMessage& m) { m.channel = 0; m.continues = 1; });
  send(CSourceMixer::kMsgContinues, [](MixerMessage& m) { m.channel = 9; m.continues = 1; });
  inputs[7].fill(1.0f);
  mixer.connectInput(7, &inputs[7].port, 0);
  inputs[6].fill(0.0f);
  inputs[5].fill(0.5f);
  setLevel(5, 1.0f);
  setLevel(6, 1.0f);
  settle();
  mixer.render();
  EXPECT_EQ(mod->samples[0], 0.5f + 0.7f);  // channel 7 now continues the modulation mix
}

TEST(MixerLifecycle, InitDimensionsAndFreeing) {
  CSourceMixer mixer;
  mixer.render();  // before init
  MixerMessage setup;
  ASSERT_EQ(mixer.init(setup, 3, 44100), 0);  // other ids: the mixer's own dimensions
  EXPECT_EQ(mixer.voiceCount(), 1);
  EXPECT_EQ(mixer.historyLength(), 12);
  setup.blockLength = -4;
  EXPECT_EQ(mixer.init(setup, CSourceMixer::kMsgVoiceCount, 44100), 1);
  setup.blockLength = 44;
  setup.voiceCount = 99;
  ASSERT_EQ(mixer.init(setup, CSourceMixer::kMsgVoiceCount, 44100), 0);
  EXPECT_EQ(mixer.voiceCount(), 32);
  mixer.getOutputPort(0, 0);
  mixer.freeBuffers();
  mixer.freeBuffers();
  mixer.render();
}

// Any input and any parameter keep every output finite.
TEST_F(MixerFixture, ExtremeInputsAndLevelsStayFinite) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1e5f, 1e5f);
  const float levels[] = {0.0f, 1.0f, -1.0f, 1e30f, -1e30f, kInf, -kInf, kNaN, 1e-30f};
  const float amSums[] = {0.0f, 1e5f, -1e5f, kNaN, kInf};
  Input am;
  am.port.controlFlag = 1;
  for (int c = 0; c < 7; ++c) mixer.connectAmInput(c, &am.port, 0, 18);
  mixer.setSampleRate(0.0f);  // ignored
  for (int round = 0; round < 60; ++round) {
    for (int c = 0; c < 7; ++c) {
      for (int i = 0; i < kN; ++i) {
        switch ((round + c) % 4) {
          case 0: inputs[c].port.samples[i] = 0.0f; break;
          case 1: inputs[c].port.samples[i] = 1e5f; break;
          case 2: inputs[c].port.samples[i] = -1e5f; break;
          default: inputs[c].port.samples[i] = noise(rng); break;
        }
      }
      setLevel(c, levels[(round + 2 * c) % 9]);
      setSoftClip(c, (round / 3 + c) % 2);
    }
    am.port.samples[0] = amSums[round % 5];
    mixer.render();
    for (int i = -kH; i < kN; ++i) {
      ASSERT_TRUE(std::isfinite(main->samples[i])) << round << ":" << i;
      ASSERT_TRUE(std::isfinite(mod->samples[i])) << round << ":" << i;
    }
  }
}

// Idle lanes that are settled and silent active ones are skipped, and a
// continuing lane is added into its group's sum as its samples are made; every
// lane's samples (history and block) and level must stay those of walking
// every lane every block and summing after the gain, through notes starting
// and ending, level changes of idle voices, inputs unplugged and plugged in
// again, free running, voice counts, soft clip, groups changing and a channel
// losing its last reader.
TEST(MixerShortcuts, SettledSkipsAndSumsOnTheWayGiveThePlainSamplesAndLevelsBitForBit) {
  constexpr int kVoices = 8;
  CSourceMixer mixers[2];
  Input inputs[7];
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (int k = 0; k < 2; ++k) {
    MixerMessage setup;
    setup.voiceCount = kVoices;
    ASSERT_EQ(mixers[k].init(setup, CSourceMixer::kMsgVoiceCount, 44100), 0);
    mixers[k].setSampleRate(44100.0f);
    lumo::engine::PlainPaths::allowSettledSkips(mixers[k], k == 1);
    lumo::engine::PlainPaths::allowSumsOnTheWay(mixers[k], k == 1);
    for (int c = 1; c < 7; ++c) {
      MixerMessage m;
      m.channel = c;
      m.continues = c == 5 ? 0 : 1;
      mixers[k].setParam(m, CSourceMixer::kMsgContinues);
    }
    for (int v = 0; v < kVoices; ++v) {
      mixers[k].getOutputPort(CSourceMixer::kMainMixChannel, v);
      mixers[k].getOutputPort(CSourceMixer::kModulationMixChannel, v);
      for (int c = 0; c < 7; ++c) mixers[k].connectInput(c, &inputs[c].port, v);
    }
  }
  auto both = [&](int id, const MixerMessage& m) {
    for (CSourceMixer& mixer : mixers) mixer.setParam(m, id);
  };
  const float levels[] = {0.0f, 0.5f, 1.0f, 2.0f};
  // Busy blocks first, then calm stretches in which levels settle and whole
  // groups of a voice render in one pass.
  for (int block = 0; block < 1500; ++block) {
    for (Input& input : inputs)
      for (int i = 0; i < kN; ++i) input.port.samples[i] = noise(rng);
    const bool calm = block >= 600 && block % 40 != 0;
    if (block == 600) {
      MixerMessage m;
      m.voiceCount = kVoices;
      both(CSourceMixer::kMsgVoiceCount, m);
      both(CSourceMixer::kMsgFreeRunningOff, m);
      for (m.channel = 0; m.channel < 7; ++m.channel) both(CSourceMixer::kMsgSoftClip, m);
    }
    for (int change = calm ? 0 : int(rng() % 4); change > 0; --change) {
      MixerMessage m;
      m.voice = int(rng() % kVoices);
      m.channel = int(rng() % 7);
      switch (rng() % 17) {
        case 0: case 1: case 2: case 3: case 4:
          m.voiceState = rng() % 2 ? VOICE_ACTIVE : VOICE_IDLE;
          both(CSourceMixer::kMsgVoiceState, m);
          break;
        case 5: case 6: case 7: case 8: case 9: case 10:
          m.level = levels[rng() % 4];
          both(CSourceMixer::kMsgLevel, m);
          break;
        case 11:
          both(rng() % 2 ? CSourceMixer::kMsgFreeRunningOn : CSourceMixer::kMsgFreeRunningOff, m);
          break;
        case 12:
          m.voiceCount = 1 + int(rng() % kVoices);
          both(CSourceMixer::kMsgVoiceCount, m);
          break;
        case 13:
          m.softClip = int(rng() % 2);
          both(CSourceMixer::kMsgSoftClip, m);
          break;
        case 14:  // a channel begins a group of its own, or joins the one before it again
          m.channel = 1 + int(rng() % 6);
          m.continues = rng() % 4 == 0 ? 0 : 1;
          both(CSourceMixer::kMsgContinues, m);
          break;
        case 15: {  // an input of two voices' VCO2 and VCO3 lanes is unplugged, or plugged in again
          const bool unplug = rng() % 2 == 0;
          const int channel = 1 + int(rng() % 2), voice = int(rng() % 2);
          for (CSourceMixer& mixer : mixers) {
            if (unplug)
              mixer.disconnectInput(channel, voice);
            else
              mixer.connectInput(channel, &inputs[channel].port, voice);
          }
          break;
        }
        default:  // the modulation mix loses its readers and gets them back
          for (CSourceMixer& mixer : mixers) {
            for (int v = 0; v < kVoices; ++v) mixer.releaseOutputPort(CSourceMixer::kModulationMixChannel);
            mixer.render();
            for (int v = 0; v < kVoices; ++v) mixer.getOutputPort(CSourceMixer::kModulationMixChannel, v);
          }
          break;
      }
    }
    for (CSourceMixer& mixer : mixers) mixer.render();
    for (int c = 0; c < 7; ++c) {
      for (int v = 0; v < kVoices; ++v) {
        const float* a = mixers[0].getOutputPort(c, v)->samples;
        const float* b = mixers[1].getOutputPort(c, v)->samples;
        mixers[0].releaseOutputPort(c);
        mixers[1].releaseOutputPort(c);
        ASSERT_EQ(std::memcmp(a - kH, b - kH, sizeof(float) * (kH + kN)), 0) << block << " " << c << " " << v;
        const float la = mixers[0].currentLevel(c, v), lb = mixers[1].currentLevel(c, v);
        ASSERT_EQ(std::memcmp(&la, &lb, sizeof la), 0) << block << " " << c << " " << v;
      }
    }
  }
}

}  // namespace
