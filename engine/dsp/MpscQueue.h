#pragma once
// Bounded lock-free queue of trivially copyable items: any number of
// producers, one consumer. Storage is allocated and mapped once by the
// constructor, as the engine's blocks are (Allocation.h: whole pages of
// their own from the page source, mapped and zeroed by the system); push and
// pop never allocate, lock, block or meet a page not mapped yet.
//
// A ring of slots, each with a sequence number that says whose turn it is:
// a producer claims the tail with a compare-and-swap, writes its item and
// then publishes the slot's sequence. The consumer takes a slot only once it
// is published; a producer that claimed a slot and was preempted before
// publishing holds back the items behind it until it resumes, and the
// consumer meanwhile finds the queue empty (it never waits for a producer).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/dsp/Allocation.h"

namespace lumo::engine {
// Tests only: called by every producer of every MpscQueue between claiming
// its slot and publishing it (null: none), to stall a producer just there.
inline std::atomic<void (*)()> mpscQueueClaimHookForTests{nullptr};
}  // namespace lumo::engine

template <typename T>
class MpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain records");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the storage is allocated as bytes");

 public:
  // `capacity` is rounded up to a power of two. Without the memory for it
  // the queue takes nothing (every push is refused).
  explicit MpscQueue(std::size_t capacity)
      : size_(roundUp(capacity)),
        mask_(size_ - 1),
        sequences_(lumo::engine::allocateArray<std::atomic<std::size_t>>(size_)),
        bytes_(lumo::engine::allocateArray<unsigned char>(size_ * sizeof(T))) {
    if (!sequences_ || !bytes_) {
      sequences_.reset();
      bytes_.reset();
      return;
    }
    for (std::size_t i = 0; i < size_; ++i) sequences_[i].store(i, std::memory_order_relaxed);
  }
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  std::size_t capacity() const { return size_; }

  // Any thread. False when full.
  bool push(const T& item) {
    if (!bytes_) return false;
    std::size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
      const std::size_t sequence = sequences_[position & mask_].load(std::memory_order_acquire);
      const auto lead = static_cast<std::ptrdiff_t>(sequence - position);
      if (lead == 0) {
        if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
      } else if (lead < 0) {
        return false;  // the slot still holds an item the consumer has not taken
      } else {
        position = tail_.load(std::memory_order_relaxed);
      }
    }
    if (void (*hook)() = lumo::engine::mpscQueueClaimHookForTests.load(std::memory_order_relaxed)) hook();
    std::memcpy(slot(position), &item, sizeof(T));
    sequences_[position & mask_].store(position + 1, std::memory_order_release);
    return true;
  }

  // Slots free at this moment, as a producer sees them: exact while no other
  // producer pushes meanwhile (the consumer only makes more).
  std::size_t freeSlots() const {
    if (!bytes_) return 0;
    const std::size_t used = tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire);
    return used < size_ ? size_ - used : 0;
  }

  // The consumer. False when nothing is published at the head.
  bool pop(T& item) {
    if (!bytes_) return false;
    const std::size_t position = head_.load(std::memory_order_relaxed);
    const std::size_t sequence = sequences_[position & mask_].load(std::memory_order_acquire);
    if (sequence != position + 1) return false;
    std::memcpy(&item, slot(position), sizeof(T));
    sequences_[position & mask_].store(position + size_, std::memory_order_release);
    head_.store(position + 1, std::memory_order_relaxed);
    return true;
  }

 private:
  static std::size_t roundUp(std::size_t capacity) {
    std::size_t size = 2;
    while (size < capacity) size *= 2;
    return size;
  }
  unsigned char* slot(std::size_t position) { return bytes_.get() + (position & mask_) * sizeof(T); }

  const std::size_t size_;
  const std::size_t mask_;
  lumo::engine::EngineArray<std::atomic<std::size_t>> sequences_;
  lumo::engine::EngineArray<unsigned char> bytes_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  // Read and written by the consumer only; atomic because the consumer's
  // role may pass between threads (the plug-in hands it over under its own
  // ordering).
  alignas(64) std::atomic<std::size_t> head_{0};
};
