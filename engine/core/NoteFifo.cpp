#include "engine/core/NoteFifo.h"

bool CNoteFifo::push(int32_t note, int32_t velocity) {
  if (pending() == kCapacity - 1) {
    ++dropped_;
    return false;
  }
  notes_[write_] = note;
  velocities_[write_] = velocity;
  write_ = (write_ + 1) % kCapacity;
  return true;
}

bool CNoteFifo::pop(int32_t& note, int32_t& velocity) {
  if (empty()) return false;
  note = notes_[read_];
  velocity = velocities_[read_];
  read_ = (read_ + 1) % kCapacity;
  return true;
}

void CNoteFifo::clear() {
  for (int i = 0; i < kCapacity; ++i) {
    notes_[i] = -1;
    velocities_[i] = 0;
  }
  write_ = 0;
  read_ = 0;
}
