#pragma once
// Bounded lock-free queue of trivially copyable items: any number of
// producers, one consumer. Storage is allocated and mapped once by the
// constructor; push and pop never allocate, lock or block.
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

template <typename T>
class MpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain records");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the storage is allocated as bytes");

 public:
  // `capacity` is rounded up to a power of two.
  explicit MpscQueue(std::size_t capacity)
      : size_(roundUp(capacity)),
        mask_(size_ - 1),
        sequences_(new std::atomic<std::size_t>[size_]),
        bytes_(new unsigned char[size_ * sizeof(T)]) {
    for (std::size_t i = 0; i < size_; ++i) sequences_[i].store(i, std::memory_order_relaxed);
    // Every page mapped now: no producer maps one at its first write.
    std::memset(bytes_.get(), 0, size_ * sizeof(T));
  }
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  std::size_t capacity() const { return size_; }

  // Any thread. False when full.
  bool push(const T& item) {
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
    std::memcpy(slot(position), &item, sizeof(T));
    sequences_[position & mask_].store(position + 1, std::memory_order_release);
    return true;
  }

  // The consumer. False when nothing is published at the head.
  bool pop(T& item) {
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
  std::unique_ptr<std::atomic<std::size_t>[]> sequences_;
  std::unique_ptr<unsigned char[]> bytes_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  // Read and written by the consumer only; atomic because the consumer's
  // role may pass between threads (the plug-in hands it over under its own
  // ordering).
  alignas(64) std::atomic<std::size_t> head_{0};
};
