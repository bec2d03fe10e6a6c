#pragma once
// The 64-entry ring of pending note events between the message handler and
// the block loop. Both ends run on the engine's render thread (notes from
// other threads reach it through CLumo::postMessage), so no atomics are needed.
//
// An entry holds a note > 0 (note-on, velocity index 0..126), -1 (all notes
// off) or a negated note (note-off, the note-off velocity alongside).
//
// Releases are never lost: once the ring is full (63 pending entries), note-
// offs and all-notes-off are kept aside, one per note, and taken after the
// ring's entries. Only note-ons can be refused, and from the first release
// kept aside until the next drain every note-on is, so that no note-on
// overtakes a release that came before it.

#include <cstdint>

class CNoteFifo {
 public:
  static constexpr int kCapacity = 64;
  static constexpr int kNoteCount = 128;

  CNoteFifo() { clear(); }

  // Appends an event; false when a note-on is refused (counted as dropped).
  bool push(int32_t note, int32_t velocity);

  // Takes the oldest event: the ring's entries, then the releases kept aside
  // (note-offs by rising note, then all-notes-off); false when none is left.
  bool pop(int32_t& note, int32_t& velocity);

  bool empty() const { return pending() == 0; }
  int pending() const { return (write_ - read_ + kCapacity) % kCapacity + setAsideCount_; }
  int droppedCount() const { return dropped_; }

  void clear();

 private:
  bool ringFull() const { return (write_ - read_ + kCapacity) % kCapacity == kCapacity - 1; }
  void setAside(int32_t note, int32_t velocity);

  int32_t notes_[kCapacity] = {};
  int32_t velocities_[kCapacity] = {};
  int write_ = 0;
  int read_ = 0;
  int dropped_ = 0;

  // Releases kept aside: the note-off velocity per note (-1 for none), and
  // all-notes-off, which makes every note-off before it moot.
  int32_t setAsideOff_[kNoteCount] = {};  // -1 by clear()
  bool setAsideAllOff_ = false;
  int32_t setAsideAllOffVelocity_ = 0;
  int setAsideCount_ = 0;
};
