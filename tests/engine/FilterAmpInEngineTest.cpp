// The ladder filter and the output amplifier inside the engine: the external
// input stands in for the oscillators and is routed straight into the filter
// of voice 0, so a note sounds through filter, amplifier and stereo sum.

#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/dsp/ModulationIds.h"

namespace {

namespace ids = lumo::engine;

class FilterAmpInEngine : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine->disconnectModulation(ids::DST_FILTER_AUDIO, ids::SRC_MIXER, 0);
    ASSERT_EQ(engine->connectModulation(ids::SRC_EXTERNAL_INPUT, ids::DST_FILTER_AUDIO, 0), 0);
    for (int v = 0; v < 32; ++v) {
      EngineMessage m;
      m.voice = v;
      m.index = 1;  // amplifier envelope: quick attack, full sustain
      m.envelope[0] = 1.0f;
      m.envelope[1] = 5.0f;
      m.envelope[2] = 5.0f;
      m.envelope[4] = 1.0f;
      m.envelope[5] = 1.0f;
      send(m, MSG_ENVELOPE);
      EngineMessage volume;
      volume.voice = v;
      volume.level = 1.0f;
      send(volume, MSG_VOLUME);
    }
  }

  void setFilter(float cutoff, float emphasis) {
    EngineMessage m;
    m.voice = 0;
    m.cutoff = cutoff;
    m.emphasis = emphasis;
    send(m, MSG_FILTER_VOICE);
  }

  // Feeds a sine into the external input block by block; returns the peak
  // of the left output over the last half.
  double peakOfSine(double frequency, int blocks, double amplitude = 0.5) {
    double phase = 0.0, peak = 0.0;
    for (int b = 0; b < blocks; ++b) {
      float in[44], left[44], right[44];
      for (float& x : in) {
        x = static_cast<float>(amplitude * std::sin(phase));
        phase += 2.0 * M_PI * frequency / 44100.0;
      }
      engine->pushAudioInput(in, nullptr, 44);
      engine->renderFrames(left, right, 44);
      for (int i = 0; i < 44; ++i) {
        EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
        if (b >= blocks / 2) peak = std::max(peak, double(std::fabs(left[i])));
      }
    }
    return peak;
  }
};

TEST_F(FilterAmpInEngine, TheCutoffMessageReachesTheFilter) {
  noteOn(60);
  setFilter(15000.0f, 0.0f);
  const double open = peakOfSine(4000.0, 200);
  setFilter(400.0f, 0.0f);
  const double closed = peakOfSine(4000.0, 200);
  EXPECT_GT(open, 0.01);
  EXPECT_LT(closed, open * 0.01);  // more than three octaves into a 24 dB/octave slope
}

TEST_F(FilterAmpInEngine, TheFilterEnvelopeSweepsTheCutoff) {
  // Contour amount 1 (108 semitones): the envelope opens a 100 Hz filter
  // wide, then closes it again as it decays to a sustain of 0.
  EngineMessage env;
  env.voice = 0;
  env.index = 0;
  env.envelope[0] = 1.0f;
  env.envelope[1] = 5.0f;
  env.envelope[2] = 5.0f;
  env.envelope[4] = 1.0f;
  env.envelope[5] = 0.0f;
  send(env, MSG_ENVELOPE);
  EngineMessage amount;
  amount.voice = 0;
  amount.amount = 1.0f;
  send(amount, MSG_FILTER_AMOUNT);
  setFilter(100.0f, 0.0f);
  noteOn(60);
  double early = 0.0;
  for (int b = 0; b < 6; ++b) early = std::max(early, peakOfSine(2000.0, 2));
  peakOfSine(2000.0, 300);
  const double late = peakOfSine(2000.0, 40);
  EXPECT_GT(early, 0.01);
  EXPECT_LT(late, early * 0.01);
}

TEST_F(FilterAmpInEngine, AReleasedVoiceFallsSilent) {
  noteOn(60);
  setFilter(5000.0f, 1.0f);
  EXPECT_GT(peakOfSine(300.0, 100), 0.01);
  noteOff(60);
  peakOfSine(300.0, 200);
  EXPECT_EQ(engine->inspectVoice(0).state, VOICE_IDLE);
  EXPECT_EQ(peakOfSine(300.0, 10), 0.0);
}

TEST_F(FilterAmpInEngine, SoftClipLimitsALoudVoice) {
  noteOn(60);
  setFilter(15000.0f, 0.0f);
  // 20 in, about 58 through the ladder's passband: without the clipper the
  // stereo sum (x 0.25 x spread 0.5 x centre 0.5) carries about 3.6.
  const double open = peakOfSine(200.0, 200, 20.0);
  EXPECT_GT(open, 3.0);
  // Switched on directly the clippers shape without their filters until
  // their histories arrive; then with them. Both limit the voice alike.
  EngineMessage clip;
  clip.on = 1;
  send(clip, MSG_SOFT_CLIP);
  EXPECT_NEAR(peakOfSine(200.0, 200, 20.0), 4.0 * 1.48 * 0.0625, 0.05) << "waiting for the histories";
  EXPECT_FALSE(engine->effectHasLines(lumo::engine::kLinedClippers));
  engine->serviceEffectLines();
  EXPECT_NEAR(peakOfSine(200.0, 200, 20.0), 4.0 * 1.48 * 0.0625, 0.05) << "with the histories";
  EXPECT_TRUE(engine->effectHasLines(lumo::engine::kLinedClippers));
}

TEST_F(FilterAmpInEngine, VcaOutIsTheAmplifiersLowPassedCopy) {
  SignalPort* vcaOut = engine->modulationSource(ids::SRC_AMP_VCA_OUT, 0);
  ASSERT_NE(vcaOut, nullptr);
  EXPECT_EQ(vcaOut, engine->engineSignal(CLumo::SIGNAL_AMP_VCA_OUT, 0));
  noteOn(60);
  setFilter(15000.0f, 0.0f);
  peakOfSine(50.0, 100);
  double peak = 0.0;
  for (int i = 0; i < 44; ++i) peak = std::max(peak, double(std::fabs(vcaOut->samples[i])));
  EXPECT_GT(peak, 0.05);
  engine->releaseModulationSource(ids::SRC_AMP_VCA_OUT, 0);
}

}  // namespace
