// The voice chain units inside the engine: the amplifier envelope decides
// when a released voice ends, the sustain pedal and the hold setting keep it,
// and the panner places voices in the stereo sum.

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/dsp/ModulationIds.h"

namespace {

class VoiceChain : public EngineFixture {
 protected:
  void setEnvelope(int index, float attack, float decay, float release, float sustain) {
    for (int v = 0; v < 32; ++v) {
      EngineMessage m;
      m.voice = v;
      writeEnvelope(m, index, attack, decay, release, sustain);
      send(m, MSG_ENVELOPE);
    }
  }
  void sustainPedal(int down) {
    EngineMessage m;
    m.code = down;
    send(m, MSG_SUSTAIN_PEDAL);
  }
  int32_t state(int voice) { return engine->inspectVoice(voice).state; }
};

TEST_F(VoiceChain, AmplifierEnvelopeShapesTheVoiceAndFreesItAfterRelease) {
  setEnvelope(1, 2.0f, 10.0f, 10.0f, 0.5f);
  SignalPort* amp = engine->modulationSource(lumo::engine::SRC_AMP_ENVELOPE, 0);
  ASSERT_NE(amp, nullptr);
  noteOn(60);
  renderBlocks(1);
  EXPECT_EQ(state(0), VOICE_ACTIVE);
  EXPECT_EQ(amp->samples[43], 0.0f);  // one block at the floor before the attack
  renderBlocks(60);
  EXPECT_EQ(amp->samples[43], 0.5f);  // sustain level
  EXPECT_EQ(state(0), VOICE_ACTIVE);

  noteOff(60);
  renderBlocks(2);
  EXPECT_EQ(state(0), VOICE_ACTIVE);  // releasing
  EXPECT_LT(amp->samples[43], 0.5f);
  renderBlocks(40);
  EXPECT_EQ(state(0), VOICE_IDLE);
  EXPECT_EQ(amp->samples[43], 0.0f);
  engine->releaseModulationSource(lumo::engine::SRC_AMP_ENVELOPE, 0);
}

TEST_F(VoiceChain, SustainPedalKeepsReleasedVoiceUntilLifted) {
  setEnvelope(1, 1.0f, 5.0f, 5.0f, 0.7f);
  sustainPedal(1);
  noteOn(64);
  renderBlocks(10);
  noteOff(64);
  renderBlocks(50);
  EXPECT_EQ(state(0), VOICE_ACTIVE);
  sustainPedal(0);
  renderBlocks(30);
  EXPECT_EQ(state(0), VOICE_IDLE);
}

TEST_F(VoiceChain, HoldSettingKeepsVoiceUntilReleaseSwitchChanges) {
  setEnvelope(1, 1.0f, 5.0f, -5.0f, 0.7f);  // decay at its maximum: hold
  noteOn(64);
  renderBlocks(10);
  noteOff(64);
  renderBlocks(50);
  EXPECT_EQ(state(0), VOICE_ACTIVE);
  EngineMessage m;
  m.on = 0;
  m.code = 0;  // release switch off
  send(m, MSG_PEDAL_RELEASE);
  renderBlocks(30);
  EXPECT_EQ(state(0), VOICE_IDLE);
}

TEST_F(VoiceChain, EnvelopeModulationRoutesReachTheGenerators) {
  setEnvelope(1, 1.0f, 5.0f, 5.0f, 0.25f);
  // Velocity (block-constant, about 0.79 at 100) raises the amplifier sustain.
  ASSERT_EQ(engine->connectModulation(lumo::engine::SRC_VELOCITY, 39, 0), 0);
  SignalPort* amp = engine->modulationSource(lumo::engine::SRC_AMP_ENVELOPE, 0);
  noteOn(60, 100);
  renderBlocks(30);
  const float velocity = 100 * 0.007874016f;
  EXPECT_NEAR(amp->samples[43], 0.25f * (1.0f + velocity), 1e-5);
  engine->disconnectModulation(39, lumo::engine::SRC_VELOCITY, 0);
  renderBlocks(30);
  EXPECT_NEAR(amp->samples[43], 0.25f, 1e-6);
  engine->releaseModulationSource(lumo::engine::SRC_AMP_ENVELOPE, 0);
}

TEST_F(VoiceChain, ExternalInputReachesTheMainMixAndReportsOverload) {
  EngineMessage level;
  level.voice = 0;
  level.index = 4;  // external input channel
  level.level = 1.0f;
  send(level, MSG_MIXER_LEVEL);
  SignalPort* mainMix = engine->modulationSource(lumo::engine::SRC_MIXER, 0);
  ASSERT_NE(mainMix, nullptr);
  renderBlocks(1);  // an idle voice's level takes its target at once
  std::vector<float> loud(44 * 8, 2.0f);
  engine->pushAudioInput(loud.data(), nullptr, static_cast<int32_t>(loud.size()));
  noteOn(60);
  EXPECT_FALSE(engine->takeExternalInputOverload());
  renderBlocks(4);  // the input runs two blocks late
  EXPECT_EQ(mainMix->samples[43], 2.0f);
  EXPECT_TRUE(engine->takeExternalInputOverload());
  EXPECT_FALSE(engine->takeExternalInputOverload());
  engine->releaseModulationSource(lumo::engine::SRC_MIXER, 0);
}

TEST_F(VoiceChain, AllNotesOffResetsEnvelopes) {
  setEnvelope(1, 1.0f, 5.0f, 1000.0f, 0.7f);
  noteOn(60);
  renderBlocks(10);
  engine->allNotesOff();
  renderBlocks(1);
  EXPECT_EQ(state(0), VOICE_IDLE);
}

}  // namespace
