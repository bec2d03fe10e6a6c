#pragma once
// The plug-in's process lock: a counter raised by GUI-side code around bulk
// rewrites of the sound (preset selection, morphs, map walks). The audio
// callbacks output silence while it is above zero.

#include <atomic>
#include <cstdint>

class ProcessLockImpl {
 public:
  ProcessLockImpl() = default;
  ProcessLockImpl(const ProcessLockImpl&) = delete;
  ProcessLockImpl& operator=(const ProcessLockImpl&) = delete;

  // Raises the counter. When it was 0, waits 10 ms so that an audio callback
  // that tested the counter just before has finished its block.
  void acquire();
  void release();
  bool isProcessLocked() const { return processLockCount.load(std::memory_order_acquire) > 0; }
  int32_t processLockDepth() const { return processLockCount.load(std::memory_order_acquire); }

  // Scoped guard around a preset selection, a morph step or a map walk.
  class Scope {
   public:
    explicit Scope(ProcessLockImpl& lock) : lock_(lock) { lock_.acquire(); }
    ~Scope() { lock_.release(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ProcessLockImpl& lock_;
  };

 protected:
  void resetProcessLock() { processLockCount.store(0, std::memory_order_release); }

 private:
  std::atomic<int32_t> processLockCount{0};
};
