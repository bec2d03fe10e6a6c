// The arpeggiator on its own (orders, octaves, repeats, hold modes, the
// lists as keys go down and up) and inside the engine (the first note in its
// own block, the step clock, one released key among several).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Arpeggiator.h"

namespace {

// Records what the steps ask of the voices.
struct RecordingVoices final : Arpeggiator::Voices {
  // Note numbers in call order; the tests join them into space-separated strings and compare
  // those.
  std::vector<int> played;
  std::vector<int> released;
  void release(int note) override { released.push_back(note); }
  void play(int note, int) override { played.push_back(note); }
};

// An arpeggiator whose every step() call makes one step.
struct SteppingArpeggiator {
  Arpeggiator arp;
  RecordingVoices voices;
  lumo::engine::LogisticSequence random;
  // Counts keys held so press() can pass the count on and open a new window on the first key;
  // lift() never lets it drop below zero.
  int keysDown = 0;

  SteppingArpeggiator(int order, int octaves, int repeats, int hold = Arpeggiator::kHoldOff) {
    arp.setBlockTimeMs(1.0f);
    arp.configure(hold, order, octaves, repeats, 1.0f);
    arp.reset();
  }
  bool press(int note, bool newWindow = false) {
    // The window is forced open whenever no key is down. The returned flag is what the
    // hold-mode-two test reads as the old chord being dropped.
    const bool dropped = arp.noteOn(note, 100, keysDown, newWindow || keysDown == 0);
    ++keysDown;
    return dropped;
  }
  void lift(int note) {
    arp.noteOff(note);
    keysDown = std::max(keysDown - 1, 0);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) arp.step(voices, random);
  }
};

std::string join(const std::vector<int>& notes) {
  std::string text;
  for (int n : notes) text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

TEST(Arpeggiator, OrdersOctavesAndRepeats) {
  // Worked fold case: keys 100 and 120 over three octaves give 100 120. The next octave gives 112,
  // and 132 folded down to 120. The third gives 124, and 144 folded twice to 120. The pattern then
  // wraps to 100.
  struct Case {
    const char* name;
    int order, octaves, repeats;
    std::vector<int> keys;  // in the order pressed
    std::string expected;
  } cases[] = {
      {"up, two octaves", Arpeggiator::kUp, 2, 1, {60, 64, 67}, "60 64 67 72 76 79 60 64"},
      {"up, two passes per octave", Arpeggiator::kUp, 2, 2, {60, 64, 67},
       "60 64 67 60 64 67 72 76 79 72 76 79 60"},
      {"down starts at the top", Arpeggiator::kDown, 2, 1, {60, 64, 67}, "79 76 72 67 64 60 79 76"},
      {"up and down", Arpeggiator::kUpDown, 1, 1, {60, 62, 64, 65}, "60 62 64 65 64 62 60 62 64 65"},
      {"as played", Arpeggiator::kAsPlayed, 1, 1, {67, 60, 64}, "67 60 64 67 60"},
      {"sorted whatever the key order", Arpeggiator::kUp, 1, 1, {67, 60, 64}, "60 64 67 60"},
      {"above 127 folds down by octaves", Arpeggiator::kUp, 3, 1, {100, 120}, "100 120 112 120 124 120 100"},
      {"an order outside 0..4 plays up", 9, 1, 1, {64, 60}, "60 64 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppingArpeggiator a(c.order, c.octaves, c.repeats);
    for (int key : c.keys) a.press(key);
    // One step per expected note, counted as spaces plus one: "60 64 67 60" has three spaces, so
    // four steps.
    const int steps = int(std::count(c.expected.begin(), c.expected.end(), ' ')) + 1;
    a.steps(steps);
    EXPECT_EQ(join(a.voices.played), c.expected);
    // Every step but the first stops the note of the step before.
    ASSERT_EQ(a.voices.released.size(), a.voices.played.size() - 1);
    // The i-th release must be the i-th played note, so the last played note is the only one still
    // sounding.
    for (std::size_t i = 0; i + 1 < a.voices.played.size(); ++i)
      EXPECT_EQ(a.voices.released[i], a.voices.played[i]);
  }
}

TEST(Arpeggiator, RandomOrderPlaysOnlyListedNotesAndReachesEveryOne) {
  SteppingArpeggiator a(Arpeggiator::kRandom, 2, 1);
  for (int key : {60, 64, 67}) a.press(key);
  a.steps(200);
  const std::set<int> heard(a.voices.played.begin(), a.voices.played.end());
  // Two hundred steps over six notes; only which notes sounded is compared, not their order.
  EXPECT_EQ(heard, (std::set<int>{60, 64, 67, 72, 76, 79}));
}

TEST(Arpeggiator, HoldModes) {
  struct Case {
    const char* name;
    int hold;
    std::string expected;
  } cases[] = {
      // Keys 60 64 67; after two steps 64 goes up, after four more all go up.
      {"off: a released key leaves the pattern, nothing plays once all are up", Arpeggiator::kHoldOff,
       "60 64 67 60 67 60"},
      {"hold: the notes go on after the keys are up", Arpeggiator::kHoldOn, "60 64 67 60 64 67 60 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppingArpeggiator a(Arpeggiator::kUp, 1, 1, c.hold);
    for (int key : {60, 64, 67}) a.press(key);
    a.steps(2);
    // Hold off: steps so far are 60 64. With 64 lifted, the next four steps are 67 60 67 60, and
    // none follow once all keys are up. Hold on keeps all three notes, giving eight steps.
    a.lift(64);
    a.steps(4);
    a.lift(60);
    a.lift(67);
    a.steps(2);
    EXPECT_EQ(join(a.voices.played), c.expected);
  }
}

TEST(Arpeggiator, NewChordReplacesTheHeldOneInHoldModeTwo) {
  SteppingArpeggiator a(Arpeggiator::kUp, 1, 1, Arpeggiator::kHoldNewChord);
  for (int key : {60, 64}) EXPECT_FALSE(a.press(key));
  // Plays 60 64 60; after both keys lift, the two further steps still play 64 60 from the held
  // chord.
  a.steps(3);
  a.lift(60);
  a.lift(64);
  a.steps(2);  // held: 64 60
  EXPECT_TRUE(a.press(50, true)) << "the old chord is dropped";
  a.press(53);
  a.steps(3);
  EXPECT_EQ(join(a.voices.played), "60 64 60 64 60 50 53 50");
  // Only the new chord's two keys remain in the list.
  EXPECT_EQ(a.arp.count(), 2);
}

TEST(Arpeggiator, AKeyAddedBelowTheStepDoesNotRepeatTheSoundingNote) {
  SteppingArpeggiator a(Arpeggiator::kUp, 1, 1);
  a.press(64);
  a.press(67);
  a.steps(2);  // 64 67
  // 60 sorts below both keys, so after 67 the up order wraps to 60 rather than sounding 67 again.
  a.press(60);
  a.steps(3);
  EXPECT_EQ(join(a.voices.played), "64 67 60 64 67");
  EXPECT_EQ(a.voices.released[1], 67) << "the step still stops the note that sounds";
}

TEST(Arpeggiator, AKeyPressedAgainBeforeTheNextStepStaysInThePattern) {
  SteppingArpeggiator a(Arpeggiator::kUp, 1, 1);
  a.press(60);
  a.press(64);
  a.steps(1);
  // Lifting and pressing 64 again between steps leaves the list at two keys and the order
  // unchanged.
  a.lift(64);
  a.press(64);
  a.steps(3);
  EXPECT_EQ(join(a.voices.played), "60 64 60 64");
  EXPECT_EQ(a.arp.count(), 2);
}

// ---- In the engine ----

class ArpeggiatorInEngine : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Eight voices, matching the eight voices gatedNotes() inspects.
    setVoiceCount(8);
    EngineMessage mode;
    mode.keyboardMode = 1;
    send(mode, MSG_KEYBOARD_MODE);
  }

  void arpeggiate(int order, int octaves, int hold, float stepMs) {
    EngineMessage m;
    m.arpOn = 1;
    m.arpMode = order;
    m.arpOctaves = octaves;
    m.arpRepeats = 1;
    m.arpHold = hold;
    // Step time in milliseconds; the step-clock test turns 125 ms into block gaps.
    m.timeMs = stepMs;
    send(m, MSG_ARPEGGIATOR);
  }

  void renderBlocks(int blocks) {
    std::vector<float> left(44), right(44);
    for (int i = 0; i < blocks; ++i) engine->renderFrames(left.data(), right.data(), 44);
  }

  // The notes of the voices whose gate is open.
  std::vector<int> gatedNotes() const {
    std::vector<int> notes;
    for (int v = 0; v < 8; ++v) {
      const VoiceSnapshot voice = engine->inspectVoice(v);
      // Voices whose gate is closed are skipped, so releasing notes drop out of the list.
      if (voice.gate.gate) notes.push_back(voice.note);
    }
    return notes;
  }
};

TEST_F(ArpeggiatorInEngine, TheFirstNoteSoundsInTheBlockThatTakesIt) {
  arpeggiate(Arpeggiator::kUp, 1, Arpeggiator::kHoldOff, 500.0f);
  renderBlocks(3);
  // Three idle blocks pass first, so the check shows the note is not held back until a later step.
  noteOn(60);
  renderBlocks(1);
  EXPECT_EQ(gatedNotes(), std::vector<int>{60});
}

TEST_F(ArpeggiatorInEngine, StepsFollowTheStepTimeOneNoteAtATime) {
  arpeggiate(Arpeggiator::kUp, 2, Arpeggiator::kHoldOff, 125.0f);
  for (int key : {60, 64, 67}) noteOn(key);
  std::vector<int> notes;
  std::vector<int> onsetBlocks;
  for (int block = 0; block < 1400; ++block) {
    renderBlocks(1);
    const std::vector<int> gated = gatedNotes();
    // At most one gated voice per block: each step must stop the note before it.
    ASSERT_LE(gated.size(), 1u) << "one note at a time";
    // A new onset is recorded only when the gated note differs from the last one recorded, so a
    // note that keeps sounding across blocks is counted once.
    if (!gated.empty() && (notes.empty() || gated[0] != notes.back())) {
      notes.push_back(gated[0]);
      onsetBlocks.push_back(block);
    }
  }
  ASSERT_GE(notes.size(), 10u);
  // Up over two octaves: 60 64 67, then 72 76 79 an octave higher, then back to 60.
  EXPECT_EQ(join(std::vector<int>(notes.begin(), notes.begin() + 8)), "60 64 67 72 76 79 60 64");
  // 125 ms at 44.1 kHz is 125.3 blocks of 44 samples: every step 125 or 126 blocks on.
  for (std::size_t i = 1; i < onsetBlocks.size(); ++i) {
    const int gap = onsetBlocks[i] - onsetBlocks[i - 1];
    EXPECT_TRUE(gap == 125 || gap == 126) << gap;
  }
}

TEST_F(ArpeggiatorInEngine, ReleasingOneOfSeveralKeysRemovesOnlyThatNote) {
  // 10 ms is 441 samples at 44.1 kHz, about ten 44-sample blocks per step.
  arpeggiate(Arpeggiator::kUp, 1, Arpeggiator::kHoldOff, 10.0f);
  for (int key : {60, 64, 67}) noteOn(key);
  renderBlocks(30);
  noteOff(64);
  renderBlocks(12);  // the next step takes it out
  EXPECT_EQ(engine->keysDown(), 2);
  std::set<int> heard;
  for (int block = 0; block < 100; ++block) {
    renderBlocks(1);
    for (int note : gatedNotes()) heard.insert(note);
    // Only the current step's note may be held, never the pattern's other keys.
    EXPECT_LE(engine->heldCount(), 1) << "only the sounding step is held";
  }
  EXPECT_EQ(heard, (std::set<int>{60, 67}));
  noteOff(60);
  noteOff(67);
  renderBlocks(30);
  EXPECT_TRUE(gatedNotes().empty());
  EXPECT_EQ(engine->keysDown(), 0);
}

TEST_F(ArpeggiatorInEngine, AllNotesOffEmptiesThePattern) {
  arpeggiate(Arpeggiator::kUp, 1, Arpeggiator::kHoldOn, 10.0f);
  for (int key : {60, 64}) noteOn(key);
  renderBlocks(5);
  // A note of -1 is the all-notes-off form; even with hold on, the pattern must end up with no
  // keys.
  noteOff(-1);
  renderBlocks(30);
  EXPECT_TRUE(gatedNotes().empty());
  EXPECT_EQ(engine->arpeggiator().count(), 0);
}

}  // namespace
