/*
 * Posts and cancels waiting changes: a post writes the value's 32 bits into its slot, then sets
 * the id's bit in a 64-bit pending word.
 */
#include "widgets/PendingParameterChanges.h"

#include <cstring>

bool PendingParameterChanges::store(Kind kind, int id, std::uint32_t bits) {
  if (id < 0 || id >= kCapacity) return false;
  values_[kind][id].store(bits, std::memory_order_relaxed);
  // Setting the bit with release after the value store means drain's acquire exchange that sees
  // the bit also sees this value; id 70 sets bit 6 of word 1.
  pending_[kind][id / 64].fetch_or(std::uint64_t{1} << (id % 64), std::memory_order_release);
  return true;
}

bool PendingParameterChanges::post(Kind kind, int id, float value) {
  std::uint32_t bits;
  // Keeps the float's exact bit pattern.
  std::memcpy(&bits, &value, sizeof bits);
  return store(kind, id, bits);
}

bool PendingParameterChanges::post(Kind kind, int id, int value) {
  return store(kind, id, static_cast<std::uint32_t>(value));
}

void PendingParameterChanges::cancel(Kind kind, int id) {
  if (id < 0 || id >= kCapacity) return;
  pending_[kind][id / 64].fetch_and(~(std::uint64_t{1} << (id % 64)), std::memory_order_relaxed);
}

bool PendingParameterChanges::anyPending() const {
  for (const auto& words : pending_) {
    for (const auto& word : words) {
      if (word.load(std::memory_order_relaxed) != 0) return true;
    }
  }
  return false;
}
