/*
 * Checks the engine's table of modulation connections, in which each destination has six slots per
 * voice. connectModulation fills one slot and returns 0, or refuses with 1; connectionAt reads a
 * slot back, giving -1 when it is empty. A source can be removed from all of a voice's
 * destinations at once, a destination can be emptied, or a single source can be taken off one
 * destination. Messages for the wheel, pitch bend and voice switches rewire routes themselves, and
 * an engine that was never initialised refuses every connection.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace lumo::engine;

namespace {

using Connections = EngineFixture;

// Returns a count rather than a yes or no, because one source may fill several slots of a
// destination.
int countSource(const CLumo& engine, int destination, int voice, int source) {
  int n = 0;
  for (int slot = 0; slot < 6; ++slot) n += engine.connectionAt(destination, voice, slot) == source;
  return n;
}

TEST_F(Connections, NothingConnectsBeforeInit) {
  CLumo raw;
  EXPECT_EQ(raw.connectModulation(SRC_VELOCITY, DST_FILTER_CUTOFF, 0), 1);
  // There is nothing to remove, and afterwards the slot still reads -1.
  raw.disconnectModulation(DST_FILTER_CUTOFF, -1, 0);
  EXPECT_EQ(raw.connectionAt(DST_FILTER_CUTOFF, 0, 0), -1);
}

TEST_F(Connections, DefaultVoiceChainIsRecordedForEveryVoice) {
  // The first and last of the 32 voices.
  for (int v : {0, 31}) {
    EXPECT_EQ(engine->connectionAt(DST_MIXER_FIRST + 0, v, 0), SRC_VCO1);
    EXPECT_EQ(engine->connectionAt(DST_MIXER_FIRST + 3, v, 0), SRC_NOISE);
    EXPECT_EQ(engine->connectionAt(DST_FILTER_AUDIO, v, 0), SRC_MIXER);
    EXPECT_EQ(engine->connectionAt(DST_AMP_ENV_GATE, v, 0), SRC_GATE);
    EXPECT_EQ(engine->connectionAt(66, v, 0), SRC_GATE);
    EXPECT_EQ(engine->connectionAt(DST_VCO3_SYNC, v, 0), SRC_VCO1_SYNC);
  }
}

TEST_F(Connections, SlotLimitsAndRefusals) {
  // The default chain already fills this mixer channel's only slot with VCO1.
  EXPECT_EQ(engine->connectModulation(SRC_VCO2, DST_MIXER_FIRST + 0, 0), 1);  // one slot, taken
  for (int i = 0; i < 6; ++i) EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, DST_FILTER_CUTOFF, 3), 0);
  // The six identical connections above fill voice 3's slots, so any seventh source is refused.
  EXPECT_EQ(engine->connectModulation(SRC_PRESSURE, DST_FILTER_CUTOFF, 3), 1);
  EXPECT_EQ(countSource(*engine, DST_FILTER_CUTOFF, 3, SRC_VELOCITY), 6);
  EXPECT_EQ(engine->connectModulation(-1, DST_FILTER_CUTOFF, 4), 1);
  EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, 69, 4), 1);
  EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, DST_FILTER_CUTOFF, 32), 1);
  EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, DST_FILTER_CUTOFF, -1), 1);
  EXPECT_EQ(engine->modulationSource(36, 0), nullptr);
  EXPECT_EQ(engine->modulationSource(-1, 0), nullptr);
  EXPECT_EQ(engine->wireModulation(69, nullptr, 0, SRC_VELOCITY), 1);
}

TEST_F(Connections, RemovingBySourceOrByDestination) {
  engine->connectModulation(SRC_VELOCITY, DST_FILTER_CUTOFF, 0);
  engine->connectModulation(SRC_VELOCITY, DST_GLIDE_TIME, 0);
  engine->connectModulation(SRC_PRESSURE, DST_GLIDE_TIME, 0);
  engine->connectModulation(SRC_VELOCITY, DST_GLIDE_TIME, 1);

  // A destination of -1 turns the call into removing that source.
  EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, -1, 0), 0);  // from every destination of voice 0
  EXPECT_EQ(countSource(*engine, DST_FILTER_CUTOFF, 0, SRC_VELOCITY), 0);
  EXPECT_EQ(countSource(*engine, DST_GLIDE_TIME, 0, SRC_VELOCITY), 0);
  EXPECT_EQ(countSource(*engine, DST_GLIDE_TIME, 0, SRC_PRESSURE), 1);
  EXPECT_EQ(countSource(*engine, DST_GLIDE_TIME, 1, SRC_VELOCITY), 1);  // other voices untouched

  engine->disconnectModulation(DST_GLIDE_TIME, -1, 0);  // empties the destination
  EXPECT_EQ(countSource(*engine, DST_GLIDE_TIME, 0, SRC_PRESSURE), 0);

  engine->disconnectModulation(DST_GLIDE_TIME, SRC_VELOCITY, 1);
  EXPECT_EQ(countSource(*engine, DST_GLIDE_TIME, 1, SRC_VELOCITY), 0);
}

TEST_F(Connections, WheelDepthInputAddsToTheWheelAndFallsBackWhenRemoved) {
  EngineMessage wheel;
  wheel.modWheel = 0.2f;
  send(wheel, MSG_MOD_WHEEL);
  EXPECT_NEAR(engine->inspectVoice(0).wheelDepth, 0.003f, 1e-6f);

  // Mode 3 puts the note on the lowest free voice, voice 0, which is the voice inspectVoice reads.
  setKeyboardMode(3);
  ASSERT_EQ(engine->connectModulation(SRC_VELOCITY, DST_WHEEL_DEPTH, 0), 0);
  noteOn(60, 127);  // velocity index 126: 0.992
  renderBlocks(1);
  EXPECT_NEAR(engine->inspectVoice(0).wheelDepth, 1.0f, 1e-6f);  // curve of 0.992 + 0.2

  engine->disconnectModulation(DST_WHEEL_DEPTH, SRC_VELOCITY, 0);
  // Read without rendering: removing the route is enough to restore the wheel's own depth.
  EXPECT_NEAR(engine->inspectVoice(0).wheelDepth, 0.003f, 1e-6f);
}

TEST_F(Connections, GlideTimeInputStretchesTheGlide) {
  setKeyboardMode(3);
  ASSERT_EQ(engine->connectModulation(SRC_VELOCITY, DST_GLIDE_TIME, 0), 0);
  noteOn(72, 127);  // no glide time set; the velocity alone gives T' = 0.992 x 5000 ms
  renderBlocks(1);
  // 126/127 x 5000 is about 4960.6 ms, so after one block the expected glide note is about
  // 60.00128, barely moved toward 72.
  const float modulatedTime = (126.0f / 127.0f) * 5000.0f;
  EXPECT_NEAR(engine->inspectVoice(0).glideNote, 60.0f + 127.0f / (20.0f * modulatedTime), 1e-4f);
}

TEST_F(Connections, BendRoutesFollowTheBendSwitch) {
  EngineMessage bend;
  bend.code = 1;
  bend.pitchWheel = 2.0f;
  send(bend, MSG_PITCH_BEND);
  for (int dst : {int(DST_VCO1_BEND), int(DST_VCO2_BEND), int(DST_VCO3_BEND)})
    EXPECT_EQ(countSource(*engine, dst, 7, SRC_PITCH_WHEEL), 1) << dst;

  bend.code = 0;
  send(bend, MSG_PITCH_BEND);
  // Every route goes, VCO2's included, so the wheel no longer bends any oscillator.
  for (int dst : {int(DST_VCO1_BEND), int(DST_VCO2_BEND), int(DST_VCO3_BEND)})
    EXPECT_EQ(countSource(*engine, dst, 7, SRC_PITCH_WHEEL), 0) << dst;
}

TEST_F(Connections, ModulationMixRoutesFollowTheVoiceSwitches) {
  EngineMessage switches;
  switches.vco2Keyboard = 1;
  switches.vco3Keyboard = 1;
  switches.oscModulation = 1;
  switches.code = 1;  // filter modulation
  send(switches, MSG_VOICE_SWITCHES);
  // The switches route VCO3 and noise into mixer channels 5 and 6, and the mixer's modulation mix
  // into both oscillators and the filter.
  EXPECT_EQ(countSource(*engine, DST_MIXER_FIRST + 5, 0, SRC_VCO3), 1);
  EXPECT_EQ(countSource(*engine, DST_MIXER_FIRST + 6, 0, SRC_NOISE), 1);
  EXPECT_EQ(countSource(*engine, DST_VCO1_MODMIX, 0, SRC_MIXER_MODMIX), 1);
  EXPECT_EQ(countSource(*engine, DST_VCO2_MODMIX, 0, SRC_MIXER_MODMIX), 1);
  EXPECT_EQ(countSource(*engine, DST_FILTER_MODMIX, 0, SRC_MIXER_MODMIX), 1);

  // Sent as a wheel message, the same switches rewire again, yet each route still counts 1, not 2.
  send(switches, MSG_MOD_WHEEL);  // re-wiring twice changes nothing
  EXPECT_EQ(countSource(*engine, DST_MIXER_FIRST + 5, 0, SRC_VCO3), 1);

  switches.oscModulation = 0;
  switches.code = 0;
  send(switches, MSG_VOICE_SWITCHES);
  for (int dst : {DST_MIXER_FIRST + 5, DST_MIXER_FIRST + 6, int(DST_VCO1_MODMIX), int(DST_VCO2_MODMIX),
                  int(DST_FILTER_MODMIX)})
    EXPECT_EQ(engine->connectionAt(dst, 0, 0), -1) << dst;
}

}  // namespace
