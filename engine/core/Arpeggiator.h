#pragma once
// The arpeggiator: the keys held on the keyboard become a sequence of single
// notes, one per step time, over 1 to 5 octaves, in one of five orders (up,
// down, up and down, random, as played), with three hold behaviours. It keeps
// two lists of the held notes: one sorted by pitch, one in the order the keys
// went down. A released key stays in both lists, negated, until the next
// step takes it out. The engine feeds it the notes taken from its note FIFO
// and calls step() once per block; the step releases the last note and plays
// the next one through the engine's voice assignment.

#include <cstdint>

#include "engine/dsp/LogisticSequence.h"

class Arpeggiator {
 public:
  enum Order : int32_t { kUp = 0, kDown = 1, kUpDown = 2, kRandom = 3, kAsPlayed = 4 };
  enum Hold : int32_t { kHoldOff = 0, kHoldOn = 1, kHoldNewChord = 2 };
  static constexpr int kListSize = 128;
  static constexpr int kMaxNotes = kListSize - 1;
  static constexpr int kMaxOctaves = 5;
  static constexpr int kMaxRepeats = 5;
  static constexpr int kHighestNote = 127;

  // What a step asks of the engine.
  struct Voices {
    virtual void release(int note) = 0;
    virtual void play(int note, int velocityIndex) = 0;

   protected:
    ~Voices() = default;
  };

  // Settings from the engine's arpeggiator message. Octaves and repeats are
  // held to 1..5, an order outside 0..4 plays up, a step below 0.001 ms
  // counts as 0.001 ms.
  void configure(int32_t hold, int32_t order, int32_t octaves, int32_t repeats, float stepMs);
  // Empties both lists and starts the pattern again from its beginning.
  void reset();
  void setBlockTimeMs(float ms) { blockMs_ = ms; }

  // A key went down. keysBefore: keys held before it; windowOpened: it opened
  // a new chord window. Returns true when a new chord in hold mode 2 drops
  // the previous one, in which case the engine releases every voice.
  bool noteOn(int note, int velocityIndex, int keysBefore, bool windowOpened);
  // A key went up (ignored while holding).
  void noteOff(int note);
  // All notes off: both lists emptied, the pattern restarts.
  void allNotesOff();
  // Once per block while the arpeggiator is on.
  void step(Voices& voices, lumo::engine::LogisticSequence& random);

  // The note a listed note sounds at in the given octave: transposed by
  // whole octaves, and folded down by octaves where it would pass 127.
  static int transpose(int note, int octave);

  // ---- Inspection (tests) ----
  int count() const { return count_; }
  int sortedNote(int i) const { return sorted_[i].note; }
  int playedNote(int i) const { return played_[i].note; }
  int stepIndex() const { return stepIndex_; }
  int octaveIndex() const { return octave_; }
  float stepMs() const { return stepMs_; }
  int32_t hold() const { return hold_; }

 private:
  struct Entry {
    int32_t note = -1;  // negated once the key went up; -1 empty
    int32_t velocity = -1;
  };

  bool usesPlayedOrder() const { return order_ == kAsPlayed; }
  Entry* listInUse() { return usesPlayedOrder() ? played_ : sorted_; }
  void clearLists();
  void removeReleased(Voices& voices);
  void advance(lumo::engine::LogisticSequence& random);
  void passStep();

  // Settings.
  int32_t hold_ = kHoldOff;
  int32_t requestedOrder_ = kUp;
  int32_t octaves_ = 1;
  int32_t repeats_ = 1;
  float stepMs_ = 500.0f;
  float blockMs_ = 44.0f / 44.1f;

  // Pattern.
  Entry sorted_[kListSize];
  Entry played_[kListSize];
  int count_ = 0;
  int32_t order_ = kUp;  // the order in use, taken from the setting at each step
  int stepIndex_ = 0;
  int soundingNote_ = -1;  // the note the last step played, until it is stopped
  bool goingDown_ = false;
  int pass_ = 0;
  int octave_ = 0;
  bool restart_ = true;
  float accumulatorMs_ = 0.0f;
};
