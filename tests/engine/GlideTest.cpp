/*
 * Tests glide in the engine's voice rendering. A fixture subclass sends the glide message; each
 * test picks a keyboard mode, plays notes, renders blocks and reads voice snapshots. They check
 * that glideNote moves linearly, stops exactly on its target, is skipped when glide is off or its
 * time is zero, stays within the note table at note 127, and starts from the recorded chord note
 * under rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/core/EngineTables.h"

namespace {

class Glide : public EngineFixture {
 protected:
  // Time and on flag travel in one message, the flag in its code field.
  void setGlide(float timeMs, int on = 1) {
    EngineMessage m;
    m.glideTime = timeMs;
    m.code = on;
    send(m, MSG_GLIDE);
  }
};

TEST_F(Glide, MovesLinearlyAtTheRateSetByTheGlideTime) {
  setKeyboardMode(3);
  setGlide(100.0f);
  // With a time of 100, the rate is 127 / 2000 = 0.0635 notes per block, so the 12 notes take
  // ceil(188.98) = 189 blocks.
  const float rate = 127.0f / (20.0f * 100.0f);  // notes per block
  noteOn(72);                                     // voice 0 starts from note 60
  const int blocksNeeded = int(std::ceil(12.0f / rate));
  // Blocks 1 to 188 must stay below 72; block 189 must land exactly on it.
  for (int block = 1; block < blocksNeeded; ++block) {
    renderBlocks(1);
    const VoiceSnapshot v = engine->inspectVoice(0);
    ASSERT_NEAR(v.glideNote, 60.0f + block * rate, 1e-3f) << block;
    ASSERT_LT(v.glideNote, 72.0f);
    ASSERT_FLOAT_EQ(v.frequency, lumo::engine::noteFrequencyAt(v.glideNote));
  }
  renderBlocks(1);
  EXPECT_EQ(engine->inspectVoice(0).glideNote, 72.0f);
  EXPECT_FLOAT_EQ(engine->inspectVoice(0).frequency, lumo::engine::noteTable()[72]);
  renderBlocks(5);
  EXPECT_EQ(engine->inspectVoice(0).glideNote, 72.0f);  // does not overshoot
}

TEST_F(Glide, NoGlideWhenSwitchedOffOrTimeIsZero) {
  setKeyboardMode(3);
  for (auto [time, on] : {std::pair{100.0f, 0}, std::pair{0.0f, 1}}) {
    // Reset the engine so each case starts from a fresh voice.
    SetUp();
    setKeyboardMode(3);
    setGlide(time, on);
    noteOn(72);
    renderBlocks(1);
    EXPECT_EQ(engine->inspectVoice(0).glideNote, 72.0f);
    EXPECT_FLOAT_EQ(engine->inspectVoice(0).frequency, lumo::engine::noteTable()[72]);
  }
}

TEST_F(Glide, ReachingTheTopNoteReadsNothingPastTheNoteTable) {
  setKeyboardMode(3);
  setGlide(10.0f);
  noteOn(127);
  for (int block = 0; block < 400; ++block) {
    renderBlocks(1);
    ASSERT_TRUE(std::isfinite(engine->inspectVoice(0).frequency));
    // No frequency may exceed the top table entry, even on the last step.
    ASSERT_LE(engine->inspectVoice(0).frequency, lumo::engine::noteTable()[127]);
  }
  EXPECT_EQ(engine->inspectVoice(0).glideNote, 127.0f);
  EXPECT_FLOAT_EQ(engine->inspectVoice(0).frequency, 12543.85f);
}

TEST_F(Glide, RotationGlidesFromTheLastRecordedNoteOfTheChordWindow) {
  setVoiceCount(4);
  setKeyboardMode(1);
  setGlide(5000.0f);  // slow enough that one block barely moves
  noteOn(60);
  renderBlocks(250);  // longer than the 200 ms chord window
  noteOn(64);         // opens a new window: glides from 60 and becomes the recorded note
  renderBlocks(1);
  EXPECT_NEAR(engine->inspectVoice(2).glideNote, 60.0f, 0.01f);
  renderBlocks(10);
  noteOn(67);         // inside the window: glides from 64
  renderBlocks(1);
  EXPECT_NEAR(engine->inspectVoice(3).glideNote, 64.0f, 0.01f);
  renderBlocks(10);
  noteOn(69);         // still inside the window: 67 was not recorded
  renderBlocks(1);
  EXPECT_NEAR(engine->inspectVoice(0).glideNote, 64.0f, 0.01f);
}

}  // namespace
