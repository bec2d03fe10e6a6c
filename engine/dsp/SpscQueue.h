#pragma once
// Bounded lock-free single-producer single-consumer queue of trivially
// copyable items. Storage is allocated once by the constructor; push and pop
// never allocate, lock or block.
//
// The constructor maps the storage's pages by zeroing them, unless told that
// they may be mapped on first write: then only the producer's writes map
// them (the consumer reads only slots already written), which suits a large
// queue filled by non-real-time threads and read by the real-time one: a
// queue sized for bursts costs memory only as far as bursts have reached.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

template <typename T>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain records");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the storage is allocated as bytes");

 public:
  enum class Pages { MappedAtOnce, MappedOnFirstWrite };

  explicit SpscQueue(std::size_t capacity, Pages pages = Pages::MappedAtOnce)
      : bytes_(new unsigned char[(capacity + 1) * sizeof(T)]), size_(capacity + 1) {
    if (pages == Pages::MappedAtOnce) std::memset(bytes_.get(), 0, size_ * sizeof(T));
  }

  // A copy of the items and both ends (it allocates); neither end of the
  // source may run meanwhile.
  SpscQueue(const SpscQueue& other) : bytes_(new unsigned char[other.size_ * sizeof(T)]), size_(other.size_) {
    std::memcpy(bytes_.get(), other.bytes_.get(), size_ * sizeof(T));
    head_.store(other.head_.load(std::memory_order_acquire), std::memory_order_relaxed);
    tail_.store(other.tail_.load(std::memory_order_acquire), std::memory_order_relaxed);
  }
  SpscQueue& operator=(const SpscQueue&) = delete;

  std::size_t capacity() const { return size_ - 1; }

  // Consumer side: nothing to pop at this moment.
  bool empty() const { return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire); }

  // Producer side. False when full.
  bool push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % size_;
    if (next == head_.load(std::memory_order_acquire)) return false;
    std::memcpy(slot(tail), &item, sizeof(T));
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side. False when empty.
  bool pop(T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    std::memcpy(&item, slot(head), sizeof(T));
    head_.store((head + 1) % size_, std::memory_order_release);
    return true;
  }

 private:
  unsigned char* slot(std::size_t index) { return bytes_.get() + index * sizeof(T); }

  std::unique_ptr<unsigned char[]> bytes_;
  const std::size_t size_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};
