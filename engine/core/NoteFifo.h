#pragma once
// The 64-entry ring of pending note events between the message handler and
// the block loop. Both ends run on the engine's render thread (notes from
// other threads reach it through CLumo::postMessage), so no atomics are needed.
//
// An entry holds a note > 0 (note-on, velocity index 0..126), -1 (all notes
// off) or a negated note (note-off, the note-off velocity alongside).

#include <cstdint>

class CNoteFifo {
 public:
  static constexpr int kCapacity = 64;

  CNoteFifo() { clear(); }

  // Appends an event; a full ring (63 pending entries) refuses it and returns
  // false, so no pending event is ever overwritten.
  bool push(int32_t note, int32_t velocity);

  // Takes the oldest event; false when the ring is empty.
  bool pop(int32_t& note, int32_t& velocity);

  bool empty() const { return pending() == 0; }
  int pending() const { return (write_ - read_ + kCapacity) % kCapacity; }
  int droppedCount() const { return dropped_; }

  void clear();

 private:
  int32_t notes_[kCapacity];
  int32_t velocities_[kCapacity];
  int write_ = 0;
  int read_ = 0;
  int dropped_ = 0;
};
