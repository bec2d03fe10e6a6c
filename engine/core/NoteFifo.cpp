/*
 * push and pop keep the order described in NoteFifo.h, and one counter, setAsideCount_, decides
 * which store is live. While it is above zero, every push goes aside. pop turns to the aside store
 * only once the ring is empty.
 */
#include "engine/core/NoteFifo.h"

bool CNoteFifo::push(int32_t note, int32_t velocity) {
  const bool release = note < 0;
  if (setAsideCount_ > 0 || ringFull()) {
    if (!release) {
      ++dropped_;
      return false;
    }
    setAside(note, velocity);
    return true;
  }
  notes_[write_] = note;
  velocities_[write_] = velocity;
  write_ = (write_ + 1) % kCapacity;
  return true;
}

void CNoteFifo::setAside(int32_t note, int32_t velocity) {
  // All-notes-off wipes the kept note-offs and sets the count to 1, since it is then the only
  // release left to deliver.
  if (note == -1) {
    for (int32_t& off : setAsideOff_) off = -1;
    setAsideAllOff_ = true;
    setAsideAllOffVelocity_ = velocity;
    setAsideCount_ = 1;
    return;
  }
  const int key = -note;
  // After all-notes-off no note is held: a later note-off changes nothing.
  if (setAsideAllOff_ || key <= 0 || key >= kNoteCount) return;
  // A repeated note-off for a key replaces its velocity without counting twice. A negative
  // velocity is stored as 0, so -1 keeps meaning none.
  if (setAsideOff_[key] < 0) ++setAsideCount_;
  setAsideOff_[key] = velocity < 0 ? 0 : velocity;
}

bool CNoteFifo::pop(int32_t& note, int32_t& velocity) {
  if (write_ != read_) {
    note = notes_[read_];
    velocity = velocities_[read_];
    read_ = (read_ + 1) % kCapacity;
    return true;
  }
  if (setAsideCount_ == 0) return false;
  for (int key = 0; key < kNoteCount; ++key) {
    if (setAsideOff_[key] < 0) continue;
    note = -key;
    velocity = setAsideOff_[key];
    setAsideOff_[key] = -1;
    --setAsideCount_;
    return true;
  }
  // Reached when no note-off is left but the count is still positive, which only a pending
  // all-notes-off leaves.
  note = -1;
  velocity = setAsideAllOffVelocity_;
  setAsideAllOff_ = false;
  setAsideCount_ = 0;
  return true;
}

void CNoteFifo::clear() {
  for (int i = 0; i < kCapacity; ++i) {
    notes_[i] = -1;
    velocities_[i] = 0;
  }
  write_ = 0;
  read_ = 0;
  for (int32_t& off : setAsideOff_) off = -1;
  setAsideAllOff_ = false;
  setAsideAllOffVelocity_ = 0;
  setAsideCount_ = 0;
}
