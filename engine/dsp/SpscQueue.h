#pragma once
// Bounded lock-free single-producer single-consumer queue of trivially
// copyable items. Storage is allocated once by the constructor; push and pop
// never allocate, lock or block.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

template <typename T>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain records");

 public:
  explicit SpscQueue(std::size_t capacity)
      : items_(new T[capacity + 1]()), size_(capacity + 1) {}

  // A copy of the items and both ends (it allocates); neither end of the
  // source may run meanwhile.
  SpscQueue(const SpscQueue& other) : items_(new T[other.size_]), size_(other.size_) {
    std::copy(other.items_.get(), other.items_.get() + size_, items_.get());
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
    items_[tail] = item;
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side. False when empty.
  bool pop(T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head];
    head_.store((head + 1) % size_, std::memory_order_release);
    return true;
  }

 private:
  std::unique_ptr<T[]> items_;
  const std::size_t size_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};
