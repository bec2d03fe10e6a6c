#pragma once
// Lock-free single-producer single-consumer ring of four-integer messages from
// the engine (audio thread) to the editor (GUI thread).
//
// The value -10000 is reserved: a message holding it in any field cannot be
// sent. A slot belongs to the producer while empty and to the consumer while
// full; its full flag is published with release ordering after the four values
// are written, and acquired before they are read, so neither side ever sees a
// half-written slot.

#include <atomic>
#include <cstdint>
#include <memory>

class AKMessageQueue {
 public:
  static constexpr int32_t kEmpty = -10000;

  explicit AKMessageQueue(int capacity);
  virtual ~AKMessageQueue();

  AKMessageQueue(const AKMessageQueue&) = delete;
  AKMessageQueue& operator=(const AKMessageQueue&) = delete;

  // Producer side. False when a value is -10000 or the ring is full.
  bool push(const int32_t message[4]);
  // Consumer side. False when no message is waiting.
  bool pop(int32_t message[4]);

  int capacity() const { return capacity_; }

 private:
  struct Slot {
    int32_t values[4];
    std::atomic<bool> full{false};
  };

  std::unique_ptr<Slot[]> slots_;
  int capacity_ = 0;
  int readIndex_ = 0;   // touched only by the consumer
  int writeIndex_ = 0;  // touched only by the producer
};
