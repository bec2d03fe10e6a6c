/*
 * Parameterised tests drive the engine fixture through key presses and releases under one keyboard
 * mode each, and after every event compare the note each voice holds with a table row. Fixed tests
 * then check the gate flags that stealing, retriggering, unison fallback and legato leave on the
 * voices, what the mode numbered 0 does once every voice holds a note, and that changing the voice
 * count releases all held keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

// One key event (+n press, -n release) and the notes the voices hold
// afterwards: 0 stands for a free voice (its note released or never set).
struct Step {
  int key;
  // Indexed by voice for every voice below voiceCount, so each row needs at least voiceCount
  // entries.
  std::vector<int> voices;
};

struct ModeCase {
  std::string name;
  int voiceCount;
  // Passed with legato to setKeyboardMode as they stand.
  int mode;
  int legato;
  std::vector<Step> steps;
};

// Combines the engine fixture with a ModeCase parameter, so each table entry runs against a fresh
// engine.
class VoiceAssign : public EngineFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(VoiceAssign, VoicesHoldTheExpectedNotes) {
  const ModeCase& c = GetParam();
  // The count is set before any key because a change of voice count releases every held note (see
  // VoiceCountChangeReleasesEverything).
  setVoiceCount(c.voiceCount);
  setKeyboardMode(c.mode, c.legato);
  renderBlocks(1);
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    if (step.key > 0)
      engine->noteOn(step.key, 100);
    else
      engine->noteOff(-step.key, 0);
    // Only voices below voiceCount are compared; the rest of the engine's voices go unchecked
    // here.
    for (int v = 0; v < c.voiceCount; ++v) {
      const int note = engine->inspectVoice(v).note;
      // A free voice reports a negative note, which is mapped to 0 to match the table.
      EXPECT_EQ(note < 0 ? 0 : note, step.voices[v]) << "step " << s << " voice " << v;
    }
  }
}

// Example from the last case with two voices: 60 takes voice 1, 62 voice 0, and 64 steals voice 1.
// Releasing 64 hands voice 1 back to the still-held 60, and releasing 60 frees it.
const std::vector<ModeCase> kModeCases = {

        ModeCase{"RotationStealsTheVoiceAfterTheLastOne", 4, 1, 0,
                 {{60, {0, 60, 0, 0}}, {62, {0, 60, 62, 0}}, {64, {0, 60, 62, 64}},
                  {65, {65, 60, 62, 64}}, {67, {65, 67, 62, 64}}, {-62, {65, 67, 60, 64}},
                  {69, {65, 67, 69, 64}}}},
        ModeCase{"LowestFreeThenHighestVoice", 4, 3, 0,
                 {{60, {60, 0, 0, 0}}, {62, {60, 62, 0, 0}}, {-60, {0, 62, 0, 0}},
                  {64, {64, 62, 0, 0}}, {65, {64, 62, 65, 0}}, {67, {64, 62, 65, 67}},
                  {69, {64, 62, 65, 69}}}},
        ModeCase{"SameVoiceReturnsToItsNote", 4, 2, 0,
                 {{60, {60, 0, 0, 0}}, {62, {60, 62, 0, 0}}, {-60, {0, 62, 0, 0}},
                  {-62, {0, 0, 0, 0}}, {62, {0, 62, 0, 0}}, {60, {60, 62, 0, 0}}}},
        ModeCase{"UnisonLowNotePriority", 3, 4, 0,
                 {{60, {60, 60, 60}}, {64, {60, 60, 60}}, {55, {55, 55, 55}},
                  {-55, {60, 60, 60}}, {-64, {60, 60, 60}}, {-60, {0, 0, 0}}}},
        ModeCase{"UnisonHighNotePriority", 3, 5, 0,
                 {{60, {60, 60, 60}}, {64, {64, 64, 64}}, {55, {64, 64, 64}},
                  {-64, {60, 60, 60}}, {-55, {60, 60, 60}}, {-60, {0, 0, 0}}}},
        ModeCase{"UnisonLastNotePriority", 2, 6, 1,
                 {{60, {60, 60}}, {64, {64, 64}}, {55, {55, 55}}, {-55, {60, 60}}}},
        ModeCase{"PolyStolenKeyGetsTheVoiceBack", 2, 1, 0,
                 {{60, {0, 60}}, {62, {62, 60}}, {64, {62, 64}}, {-64, {62, 60}}, {-60, {62, 0}}}}};

// The case name becomes the test name, so it must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, VoiceAssign, ::testing::ValuesIn(kModeCases),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

using VoiceGates = EngineFixture;

// With four voices full, note 67 steals voice 1, whose busy and trigger flags stay up for exactly
// one rendered block.
TEST_F(VoiceGates, StealingMarksBusyAndRepeatingAHeldNoteRetriggers) {
  setVoiceCount(4);
  setKeyboardMode(1);
  renderBlocks(1);
  for (int note : {60, 62, 64, 65}) engine->noteOn(note, 100);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(engine->inspectVoice(v).gate.busy, 0) << v;
  engine->noteOn(67, 100);
  EXPECT_EQ(engine->inspectVoice(1).gate.busy, 1);
  EXPECT_EQ(engine->inspectVoice(1).gate.trigger, 1);
  renderBlocks(1);
  EXPECT_EQ(engine->inspectVoice(1).gate.busy, 0);  // flags last one block
  EXPECT_EQ(engine->inspectVoice(1).gate.trigger, 0);

  const int held = engine->heldCount();
  engine->noteOn(62, 100);  // still held on voice 2
  // An unchanged held count shows the repeated key is not added a second time.
  EXPECT_EQ(engine->heldCount(), held);
  EXPECT_EQ(engine->inspectVoice(2).gate.trigger, 1);
  EXPECT_EQ(engine->inspectVoice(2).gate.gate, 1);
}

// Mode 4 is the low-note unison case from the table: releasing 55 falls back to the held 60 on
// every voice with the gate still open and no new trigger.
TEST_F(VoiceGates, UnisonFallbackKeepsTheEnvelopeRunning) {
  setVoiceCount(3);
  setKeyboardMode(4);
  engine->noteOn(60, 100);
  engine->noteOn(55, 100);
  renderBlocks(1);
  engine->noteOff(55, 0);
  for (int v = 0; v < 3; ++v) {
    const VoiceSnapshot s = engine->inspectVoice(v);
    EXPECT_EQ(s.note, 60);
    EXPECT_EQ(s.gate.gate, 1);
    EXPECT_EQ(s.gate.trigger, 0);  // no new attack
    EXPECT_FLOAT_EQ(s.targetFrequency, 261.62f);
  }
}

// Legato unison: the first note opens the gate without a glide, and a second held key moves both
// voices to 64 without trigger or busy.
TEST_F(VoiceGates, UnisonLegatoAttacksOnlyTheFirstNote) {
  setVoiceCount(2);
  setKeyboardMode(6, 1);
  renderBlocks(1);
  engine->noteOn(60, 100);
  EXPECT_EQ(engine->inspectVoice(0).gate.gate, 1);
  EXPECT_EQ(engine->inspectVoice(0).glideNote, 60.0f);  // no glide into the first note
  renderBlocks(1);
  engine->noteOn(64, 100);
  for (int v = 0; v < 2; ++v) {
    EXPECT_EQ(engine->inspectVoice(v).gate.trigger, 0);
    EXPECT_EQ(engine->inspectVoice(v).gate.busy, 0);
    EXPECT_EQ(engine->inspectVoice(v).note, 64);
  }
}

// Sorting makes the check independent of which voice each note drew.
TEST_F(VoiceGates, RandomModeUsesOnlyFreeVoicesAndPlaysNothingWhenAllHoldNotes) {
  setVoiceCount(4);
  setKeyboardMode(0);
  for (int note : {60, 62, 64, 65}) engine->noteOn(note, 100);
  std::vector<int> notes;
  for (int v = 0; v < 4; ++v) notes.push_back(engine->inspectVoice(v).note);
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<int>{60, 62, 64, 65}));
  engine->noteOn(67, 100);
  for (int v = 0; v < 4; ++v) EXPECT_NE(engine->inspectVoice(v).note, 67);
  for (int v = 4; v < 32; ++v) EXPECT_LT(engine->inspectVoice(v).note, 0) << "beyond the voice count";
}

// No setVoiceCount before the keys, so the fixture's starting count applies.
TEST_F(VoiceGates, VoiceCountChangeReleasesEverything) {
  setKeyboardMode(3);
  noteOn(60);
  noteOn(64);
  renderBlocks(1);
  setVoiceCount(8);
  EXPECT_EQ(engine->heldCount(), 0);
  for (int v = 0; v < 2; ++v) {
    EXPECT_LT(engine->inspectVoice(v).note, 0);
    EXPECT_EQ(engine->inspectVoice(v).gate.released, 1);
  }
}

}  // namespace
