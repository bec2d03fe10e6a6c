/*
 * Tests COutputAmp through the Amp rig, which wires audio and envelope sources into four voices,
 * takes both outputs and renders sines into voice 0. The tests check gain at full volume, DC
 * blocking, clamping of envelope and modulation, soft clipping, the low-passed copy, denormal-free
 * fades, idle transitions and finite output for extreme input. The last two tests switch fast
 * paths on or off through PlainPaths and require the voice output to match the plain path bit for
 * bit.
 */
#include "engine/units/amplifier/OutputAmp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "tests/engine/FilterTestSupport.h"
#include "tests/support/NonFiniteValues.h"
#include "tests/support/PlainPaths.h"

using namespace filtertest;

namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;

// An amplifier wired as the engine wires it: audio and envelope into every
// voice, both outputs taken.
class Amp {
 public:
  // Thirty-two voices are set up, but only voices 0 to 3 get sources; the last argument of
  // connectInput is the key that disconnectInput later uses to remove that connection.
  Amp() {
    AmpMessage setup;
    setup.voiceCount = 32;
    setup.blockLength = kBlock;
    setup.historyLength = kHistory;
    EXPECT_EQ(amp.init(setup, COutputAmp::kMsgSetup, static_cast<int>(kRate)), 0);
    for (int v = 0; v < 4; ++v) {
      amp.connectAudioInput(COutputAmp::kInputAudio, &audio[v].port, v);
      amp.connectInput(COutputAmp::kInputEnvelope, &envelope[v].port, v, 8);
      envelope[v].fill(1.0f);
      out[v] = amp.getOutputPort(COutputAmp::kOutputVoice, v);
      low[v] = amp.getOutputPort(COutputAmp::kOutputLowPass, v);
    }
    setVolume(1.0f);
  }
  // One AmpMessage serves every setter, so each call also resends whatever volume, clip, voice and
  // state fields earlier calls left in it.
  void setVolume(float volume) {
    message.volume = volume;
    amp.setParam(message, COutputAmp::kMsgVolume);
  }
  void setSoftClip(int on) {
    message.softClip = on;
    amp.setParam(message, COutputAmp::kMsgSoftClip);
  }
  void setState(int voice, int state) {
    message.voice = voice;
    message.voiceState = state;
    amp.setParam(message, COutputAmp::kMsgVoiceState);
  }
  // Renders blocks of a sine into voice 0; returns the output peak over the last half.
  double sinePeak(double frequency, double amplitude, int blocks = 400, const SignalPort* port = nullptr) {
    // Only voice 0's audio is refilled each block. The first half of the blocks is left out of the
    // peak so the DC blocker and the smoothers can settle first.
    Sine sine{frequency, amplitude};
    double peak = 0.0;
    for (int b = 0; b < blocks; ++b) {
      sine.fill(audio[0].samples());
      amp.render();
      if (b < blocks / 2) continue;
      for (int i = 0; i < kBlock; ++i) peak = std::max(peak, double(std::fabs((port ? port : out[0])->samples[i])));
    }
    return peak;
  }

  COutputAmp amp;
  AmpMessage message;
  Source audio[4], envelope[4];
  SignalPort* out[4] = {};
  SignalPort* low[4] = {};
};

}  // namespace

TEST(OutputAmp, FullVolumePassesADcFreeSignalWithUnitGain) {
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  // At full volume the target reads 0.5, yet the sine still comes through at its own amplitude
  // within 1%.
  EXPECT_EQ(a.amp.volumeTarget(), 0.5f);
  EXPECT_NEAR(a.sinePeak(1000.0, 0.5) / 0.5, 1.0, 0.01);
  EXPECT_NEAR(a.amp.gain(), 0.5f, 1e-4f);
}

// A constant 1.0 is pure DC, so after 1000 blocks the blocker has drawn the output down below
// 1e-4.
TEST(OutputAmp, ConstantInputDecaysWithTheDcBlocker) {
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  a.audio[0].fill(1.0f);
  for (int b = 0; b < 1000; ++b) a.amp.render();  // 1 s, about 40 time constants of 23.9 ms
  EXPECT_LT(std::fabs(a.out[0]->samples[kBlock - 1]), 1e-4f);
}

TEST(OutputAmp, EnvelopeIsLimitedToZeroToOne) {
  struct Case {
    float envelope;
    double gain;
  };
  // 1.3 is held to 1, while -0.2 and NaN both give silence.
  const Case cases[] = {{1.3f, 1.0}, {0.5f, 0.5}, {-0.2f, 0.0}, {kNaN, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.envelope);
    Amp a;
    a.setState(0, VOICE_ACTIVE);
    a.envelope[0].fill(c.envelope);
    EXPECT_NEAR(a.sinePeak(1000.0, 0.5) / 0.5, c.gain, 0.01);
  }
}

TEST(OutputAmp, AmplitudeModulationScalesOrSilencesTheVoice) {
  struct Case {
    float sum;
    double gain;
  };
  // Gain (M + 1) / 2 with M = (20^0.5 - 20^-3) s + 20^-3.
  const Case cases[] = {{1.0f, 2.736}, {0.1f, 0.7237}, {-0.3f, 0.0}, {5.0f, 2.96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    Amp a;
    Source modulation(1);
    modulation.fill(c.sum);
    // Voice 0's modulation goes in under key 18, and 0 means the connection was taken.
    ASSERT_EQ(a.amp.connectInput(COutputAmp::kInputModulation, &modulation.port, 0, 18), 0);
    a.setState(0, VOICE_ACTIVE);
    EXPECT_NEAR(a.sinePeak(1000.0, 0.1) / 0.1, c.gain, 0.01);
  }
}

// Each voice holds six modulation keys, and a seventh is refused with 1. Freeing key 22 makes room
// again. Input index 7 and output index 4 are out of range.
TEST(OutputAmp, ModulationSlotsHoldSix) {
  Amp a;
  Source m(1);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(a.amp.connectInput(COutputAmp::kInputModulation, &m.port, 1, 20 + s), 0);
  EXPECT_EQ(a.amp.connectInput(COutputAmp::kInputModulation, &m.port, 1, 30), 1);
  a.amp.disconnectInput(COutputAmp::kInputModulation, 1, 22);
  EXPECT_EQ(a.amp.connectInput(COutputAmp::kInputModulation, &m.port, 1, 30), 0);
  EXPECT_EQ(a.amp.connectInput(7, &m.port, 1, 30), 1);
  EXPECT_EQ(a.amp.getOutputPort(4, 0), nullptr);
}

TEST(OutputAmp, SoftClipSaturatesNearFourTimesTheArctangentLimit) {
  Amp a;
  a.setSoftClip(1);
  a.setState(0, VOICE_ACTIVE);
  // A 50 Hz sine of amplitude 40 drives the clipper far into saturation, and the peak must stay
  // between 5.7 and 6.3.
  const double peak = a.sinePeak(50.0, 40.0);
  EXPECT_GT(peak, 5.7);
  EXPECT_LT(peak, 6.3);
  // Small signals still pass with about the clipper's gain.
  Amp b;
  b.setSoftClip(1);
  b.setState(0, VOICE_ACTIVE);
  // At amplitude 0.1 the clipper is near linear, and the ratio is 1.0135 within 0.01.
  EXPECT_NEAR(b.sinePeak(200.0, 0.1) / 0.1, 1.0135, 0.01);
}

TEST(OutputAmp, LowPassedCopyKeepsLowsAndDropsHighs) {
  Amp lows, highs;
  lows.setState(0, VOICE_ACTIVE);
  highs.setState(0, VOICE_ACTIVE);
  // Separate rigs are used so that the 40 Hz run leaves no filter state behind for the 5 kHz run.
  const double low = lows.sinePeak(40.0, 0.5, 400, lows.low[0]);
  const double high = highs.sinePeak(5000.0, 0.5, 400, highs.low[0]);
  EXPECT_GT(low / 0.5, 0.8);
  EXPECT_LT(high / 0.5, 0.05);
}

TEST(OutputAmp, AFadingVoiceLeavesNoDenormals) {
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  Sine{500.0, 1.0}.fill(a.audio[0].samples());
  a.amp.render();
  a.audio[0].fill(0.0f);
  // One loud block is followed by 20000 silent blocks, about 20 s by the 1000-blocks-per-second
  // reckoning above, so every filter tail decays through the subnormal range.
  for (int b = 0; b < 20000; ++b) {
    a.amp.render();
    for (int i = 0; i < kBlock; ++i) {
      ASSERT_NE(std::fpclassify(a.out[0]->samples[i]), FP_SUBNORMAL) << "block " << b;
      ASSERT_NE(std::fpclassify(a.low[0]->samples[i]), FP_SUBNORMAL) << "block " << b;
    }
  }
  // The low-passed tail must end at exactly zero, not just tiny.
  EXPECT_EQ(a.low[0]->samples[kBlock - 1], 0.0f);
}

TEST(OutputAmp, AVoiceTurningIdleIsZeroedOnce) {
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  a.sinePeak(300.0, 0.5, 4);
  a.setState(0, VOICE_IDLE);
  // Going idle zeroes history and block on both ports, negative indices included.
  for (int i = -kHistory; i < kBlock; ++i) {
    ASSERT_EQ(a.out[0]->samples[i], 0.0f);
    ASSERT_EQ(a.low[0]->samples[i], 0.0f);
  }
  // A second idle message must not clear again, so a sample poked in by hand survives. Zeroing
  // happens only on the active-to-idle change.
  a.out[0]->samples[3] = 2.0f;
  a.setState(0, VOICE_IDLE);  // idle to idle: nothing happens
  EXPECT_EQ(a.out[0]->samples[3], 2.0f);
}

TEST(OutputAmp, AVoiceActiveAgainStartsFromAClearedDcBlocker) {
  // A held offset is blocked; the voice falls idle for a block and the same
  // offset then passes again at first, as through a fresh blocker.
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  // Two thousand blocks of 0.5 let the blocker cancel the offset to below 1e-3.
  for (int b = 0; b < 2000; ++b) {
    a.audio[0].fill(0.5f);
    a.amp.render();
  }
  ASSERT_LT(std::fabs(a.out[0]->samples[kBlock - 1]), 1e-3f);
  a.setState(0, VOICE_IDLE);
  a.amp.render();
  a.setState(0, VOICE_ACTIVE);
  // After one idle block the offset passes almost whole, above 0.45, which shows going idle reset
  // the blocker's state.
  a.amp.render();
  EXPECT_GT(a.out[0]->samples[0], 0.45f);
}

TEST(OutputAmp, AVoiceLosingItsInputFallsSilentOnBothPorts) {
  Amp a;
  a.setState(0, VOICE_ACTIVE);
  a.sinePeak(60.0, 0.5, 10);
  // The low-passed copy holds signal before the input is removed, so the zeros checked below come
  // from losing the input, not from a quiet filter.
  ASSERT_NE(a.low[0]->samples[kBlock - 1], 0.0f);
  a.amp.disconnectAudioInput(COutputAmp::kInputAudio, 0);
  a.amp.connectAudioInput(COutputAmp::kInputAudio, nullptr, 0);  // still in use, nothing wired to voice 0
  a.amp.render();
  for (int i = 0; i < kBlock; ++i) {
    ASSERT_EQ(a.out[0]->samples[i], 0.0f);
    ASSERT_EQ(a.low[0]->samples[i], 0.0f);
  }
}

TEST(OutputAmp, ExtremeInputsAndParametersGiveFiniteOutputs) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-100000.0f, 100000.0f);
  // The volumes mix NaN, both infinities, a huge value and a negative value. With two clip
  // settings and five modulations, that makes 60 rigs.
  const float volumes[] = {1.0f, kNaN, kInf, -kInf, 1e30f, -3.0f};
  const float modulations[] = {0.0f, kNaN, kInf, -kInf, 1.0f};
  for (int clip = 0; clip < 2; ++clip) {
    for (float volume : volumes) {
      for (float modulation : modulations) {
        SCOPED_TRACE(::testing::Message() << "clip " << clip << " volume " << volume << " am " << modulation);
        Amp a;
        Source m(1);
        m.fill(modulation);
        a.amp.connectInput(COutputAmp::kInputModulation, &m.port, 0, 18);
        a.setSoftClip(clip);
        a.setVolume(volume);
        a.setState(0, VOICE_ACTIVE);
        // An infinite envelope has to be held to 1, as in the clamping test.
        a.envelope[0].fill(kInf);
        bool finite = true;
        for (int b = 0; b < 40; ++b) {
          for (int i = 0; i < kBlock; ++i) {
            const float pattern[] = {0.0f, 100000.0f, -100000.0f, noise(rng), kNaN, kInf, 3.4e38f};
            // The index moves by one every five blocks, so each sample position meets every
            // pattern value, including NaN, infinity and near-maximum floats.
            a.audio[0].samples()[i] = pattern[(b / 5 + i) % 7];
          }
          a.amp.render();
          finite = finite && allFinite(a.out[0]->samples) && allFinite(a.low[0]->samples);
        }
        EXPECT_TRUE(finite);
      }
    }
  }
}

TEST(OutputAmp, RendersOnlyWithAnInputAndAUser) {
  COutputAmp amp;
  AmpMessage setup;
  // Setup code 0 with a default message gives one voice, block 44 and history 12.
  ASSERT_EQ(amp.init(setup, 0, 44100), 0);  // defaults: 1 voice, block 44, history 12
  EXPECT_EQ(amp.voiceCount(), 1);
  Source audio;
  amp.connectAudioInput(COutputAmp::kInputAudio, &audio.port, 0);
  // An input alone does not make the amp in use. Taking an output does, and removing the input
  // ends it again.
  EXPECT_FALSE(amp.inUse());
  SignalPort* out = amp.getOutputPort(COutputAmp::kOutputVoice, 0);
  EXPECT_TRUE(amp.inUse());
  EXPECT_EQ(out->historyLength, 12);
  amp.disconnectAudioInput(COutputAmp::kInputAudio, 0);
  EXPECT_FALSE(amp.inUse());

  AmpMessage bad;
  bad.blockLength = -3;
  // A negative block length makes init fail with 1.
  EXPECT_EQ(amp.init(bad, COutputAmp::kMsgSetup, 44100), 1);
}

TEST(OutputAmp, UnreadLowPassAndSettledSmootherLeaveTheVoiceOutputBitForBit) {
  // Reference: the low-passed copy read and the smoother stepped every sample.
  Amp reference, lean;
  // The reference steps its smoother every sample and keeps reading the low-passed copy. The lean
  // rig releases the copy and keeps the settled shortcut.
  lumo::engine::PlainPaths::allowSettledShortcut(reference.amp, false);
  for (int v = 0; v < 4; ++v) lean.amp.releaseOutputPort(COutputAmp::kOutputLowPass, v);
  Source modulation(1);
  for (Amp* a : {&reference, &lean}) {
    for (int v = 0; v < 4; ++v) {
      a->setState(v, VOICE_ACTIVE);
      a->amp.connectInput(COutputAmp::kInputModulation, &modulation.port, v, 3);
    }
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  // Envelope samples the gain must hold to 0..1, now and then among plain ones.
  const float odd[] = {kNaN, -0.0f, -0.3f, 1.7f, kInf, -kInf, 1.0f, 0.0f, 1e-30f};
  for (int b = 0; b < 3000; ++b) {
    // The modulation steps now and then and settles in between.
    modulation.fill(b < 1000 ? 0.0f : b < 2000 ? 0.4f : 0.1f);
    for (int v = 0; v < 4; ++v) {
      for (int i = 0; i < kBlock; ++i) {
        reference.audio[v].samples()[i] = lean.audio[v].samples()[i] = noise(random) + 0.2f;
        // A sample takes an odd value only when k is below 9, which happens about 9 times in 97.
        // Voice 0 at block 0, sample 3 gives k 3, so its envelope is 1.7.
        const int k = (b * kBlock + i) * (v + 1) % 97;
        const float e = k < static_cast<int>(std::size(odd)) ? odd[k] : 0.5f + 0.1f * v;
        reference.envelope[v].samples()[i] = lean.envelope[v].samples()[i] = e;
      }
    }
    reference.amp.render();
    lean.amp.render();
    for (int v = 0; v < 4; ++v)
      ASSERT_EQ(std::memcmp(reference.out[v]->samples, lean.out[v]->samples, sizeof(float) * kBlock), 0)
          << "block " << b << ", voice " << v;
  }
  // Taken again, the low-passed copy starts from silence and follows the output.
  SignalPort* low = lean.amp.getOutputPort(COutputAmp::kOutputLowPass, 0);
  // A retaken copy must start from zeros over history and block, with no state left from before
  // its release.
  for (int i = -kHistory; i < kBlock; ++i) EXPECT_EQ(low->samples[i], 0.0f);
  lean.amp.render();
  EXPECT_NE(low->samples[kBlock - 1], 0.0f);
}

TEST(OutputAmp, VoicesSideBySideGiveTheSamplesOfVoicesAloneBitForBit) {
  struct Case {
    const char* name;
    int softClip;
    bool active[4];
    int withoutInput;  // voice whose audio input is taken away, or -1
    bool lowPassRead;
    float scale = 1.0f;       // of the input noise
    float modulation = 0.0f;  // sum at every voice's modulation input
  };
  const Case cases[] = {
      {"four voices", 0, {true, true, true, true}, -1, false},
      {"three voices, low-passed copy read", 0, {true, false, true, true}, -1, true},
      {"soft clip", 1, {true, true, true, true}, -1, true},
      {"a voice without input", 0, {true, true, true, true}, 2, false},
      {"lone voice", 1, {false, false, true, false}, -1, false},
      {"two voices", 0, {false, true, true, false}, -1, false},
      {"held to the float range", 0, {true, true, true, true}, -1, false, 1e38f, 1.0f},
  };
  // Each case runs twice: even k takes the wide kernel, odd k the SSE2 one, so 7 cases make 14
  // runs.
  for (int k = 0; k < 2 * static_cast<int>(std::size(cases)); ++k) {
    const Case& c = cases[k / 2];
    const bool wide = k % 2 == 0;  // the AVX2 pass where the processor has it, or the SSE2 one
    SCOPED_TRACE(testing::Message() << c.name << (wide ? "" : ", SSE2"));
    Amp alone, sideBySide;
    // The alone rig renders each voice by itself with steady envelopes off and is the reference
    // for the lane path.
    lumo::engine::PlainPaths::allowVoiceLanes(alone.amp, false);
    lumo::engine::PlainPaths::allowSteadyEnvelopes(alone.amp, false);
    lumo::engine::PlainPaths::allowWideKernel(sideBySide.amp, wide);
    for (Amp* a : {&alone, &sideBySide}) {
      a->setSoftClip(c.softClip);
      for (int v = 0; v < 4; ++v) {
        a->setState(v, c.active[v] ? VOICE_ACTIVE : VOICE_IDLE);
        if (!c.lowPassRead) a->amp.releaseOutputPort(COutputAmp::kOutputLowPass, v);
      }
      if (c.withoutInput >= 0) a->amp.disconnectAudioInput(COutputAmp::kInputAudio, c.withoutInput);
    }
    Source modulation(1);
    modulation.fill(c.modulation);
    if (c.modulation != 0.0f)
      for (Amp* a : {&alone, &sideBySide})
        for (int v = 0; v < 4; ++v) a->amp.connectInput(COutputAmp::kInputModulation, &modulation.port, v, 3);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
    // Envelope samples outside 0..1 now and then.
    const float odd[] = {kNaN, -0.0f, -0.3f, 1.7f, kInf, -kInf, 1.0f, 0.0f};
    // Past block 160 the modulation smoother has settled and the gain comes straight from the envelope.
    for (int b = 0; b < 400; ++b) {
      for (int v = 0; v < 4; ++v) {
        for (int i = 0; i < kBlock; ++i) {
          float x = (noise(random) * (1.0f + v) + 0.3f) * c.scale;
          // At blocks 50 and 300, voice v gets NaN or infinity at sample v, so the bad samples
          // land in a different lane for each voice.
          if ((b == 50 || b == 300) && i == v) x = v % 2 == 0 ? kNaN : kInf;  // bad input counts as silence
          alone.audio[v].samples()[i] = sideBySide.audio[v].samples()[i] = x;
          // Every third block each envelope holds one value (the odd ones too), as a
          // held sustain does; one voice in four of those blocks moves at its last sample.
          const bool steady = b % 3 == 0 && !(b % 12 == 0 && v == 1 && i == kBlock - 1);
          // For steady blocks k depends only on block and voice: at b 3 and v 2, k is 3, so the
          // whole block holds odd[3], 1.7. Other blocks pick an odd value when k falls below 8.
          const int k = steady ? (b / 3 + v) % 13 : (b * kBlock + i) * (v + 3) % 61;
          const float e = k < static_cast<int>(std::size(odd)) ? odd[k] : 0.2f * v + (steady ? 0.05f : 0.001f * i);
          alone.envelope[v].samples()[i] = sideBySide.envelope[v].samples()[i] = e;
        }
      }
      alone.amp.render();
      sideBySide.amp.render();
      for (int v = 0; v < 4; ++v) {
        // The comparison starts kHistory samples before the block, so the history carried between
        // blocks must match as well.
        ASSERT_EQ(std::memcmp(alone.out[v]->samples - kHistory, sideBySide.out[v]->samples - kHistory,
                              sizeof(float) * (kBlock + kHistory)),
                  0)
            << "block " << b << ", voice " << v;
        if (c.lowPassRead) {
          ASSERT_EQ(std::memcmp(alone.low[v]->samples, sideBySide.low[v]->samples, sizeof(float) * kBlock), 0)
              << "low-passed copy, block " << b << ", voice " << v;
        }
      }
    }
  }
}
