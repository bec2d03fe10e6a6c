/*
 * Ring of slots where push writes at writeIndex_ and pop reads at readIndex_, each index wrapping
 * modulo capacity_. Every slot starts filled with kEmpty, and a capacity of zero or less becomes
 * one slot.
 */
#include "engine/core/AKMessageQueue.h"

AKMessageQueue::AKMessageQueue(int capacity)
    : slots_(new Slot[capacity > 0 ? static_cast<std::size_t>(capacity) : 1]), capacity_(capacity > 0 ? capacity : 1) {
  for (int i = 0; i < capacity_; ++i)
    for (int32_t& v : slots_[static_cast<std::size_t>(i)].values) v = kEmpty;
}

AKMessageQueue::~AKMessageQueue() = default;

bool AKMessageQueue::push(const int32_t message[4]) {
  for (int i = 0; i < 4; ++i)
    if (message[i] == kEmpty) return false;
  Slot& slot = slots_[static_cast<std::size_t>(writeIndex_)];
  // A slot still full has not been read yet, so the ring is full and nothing is overwritten.
  if (slot.full.load(std::memory_order_acquire)) return false;
  for (int i = 0; i < 4; ++i) slot.values[i] = message[i];
  slot.full.store(true, std::memory_order_release);
  writeIndex_ = (writeIndex_ + 1) % capacity_;
  return true;
}

bool AKMessageQueue::pop(int32_t message[4]) {
  Slot& slot = slots_[static_cast<std::size_t>(readIndex_)];
  if (!slot.full.load(std::memory_order_acquire)) return false;
  for (int i = 0; i < 4; ++i) {
    message[i] = slot.values[i];
    // Each value read is set back to kEmpty before the slot is handed back.
    slot.values[i] = kEmpty;
  }
  slot.full.store(false, std::memory_order_release);
  readIndex_ = (readIndex_ + 1) % capacity_;
  return true;
}
