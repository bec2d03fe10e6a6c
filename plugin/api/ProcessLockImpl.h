#pragma once
// The plug-in's process lock: held by the threads that rewrite the live
// program record as a whole (preset selection, morphs), and observed by the
// audio callbacks, which render only while nobody holds it.
//
// Holders raise a counter and then wait until no audio callback is inside
// its render section, so once acquire() returns the audio thread cannot be
// reading the record. The audio side never waits: it enters its section with
// a try and, when the lock is held, leaves again at once and outputs
// silence. Both sides use sequentially consistent operations, so at least
// one of them sees the other (a holder sees the audio inside, or the audio
// sees the holder).

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class ProcessLockImpl {
 public:
  ProcessLockImpl() = default;
  ProcessLockImpl(const ProcessLockImpl&) = delete;
  ProcessLockImpl& operator=(const ProcessLockImpl&) = delete;

  // Raises the counter (holders nest) and waits until no audio render of
  // this lock is running. Called from inside an audio section (which would
  // wait for itself) it only raises the counter.
  void acquire() {
    holders_.fetch_add(1);
    if (pthread_equal(audioSectionThread_.load(std::memory_order_relaxed), pthread_self()) != 0) return;
    // An audio callback that entered before the counter rose finishes its
    // render (one host block); one that enters from now on sees the counter
    // and backs off.
    for (int spins = 0; audioInside_.load() > 0; ++spins) {
      if (spins < 64)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  // The same without waiting: true when no audio render of this lock runs
  // (the counter stays raised until release), false when one does (the
  // counter is lowered again).
  bool tryAcquire() {
    holders_.fetch_add(1);
    if (audioInside_.load() == 0 || pthread_equal(audioSectionThread_.load(std::memory_order_relaxed), pthread_self()) != 0)
      return true;
    release();
    return false;
  }

  // Lowers the counter; an unmatched release leaves it at 0.
  void release() {
    int32_t current = holders_.load();
    while (current > 0 && !holders_.compare_exchange_weak(current, current - 1)) {
    }
  }

  bool isProcessLocked() const { return holders_.load() > 0; }
  int32_t processLockDepth() const { return holders_.load(); }

  // True while this thread holds a Scope of any process lock (it must not
  // call into the host meanwhile).
  static bool anyHeldByThisThread() { return scopesOfThisThread > 0; }

  // Scoped holder around a preset selection, a morph apply or a record copy.
  class Scope {
   public:
    explicit Scope(ProcessLockImpl& lock) : lock_(lock) {
      lock_.acquire();
      ++scopesOfThisThread;
    }
    ~Scope() {
      --scopesOfThisThread;
      lock_.release();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ProcessLockImpl& lock_;
  };

  // Scoped audio section of one callback, never waiting; entered() is false
  // while the lock is held, and the callback then outputs silence.
  class AudioSection {
   public:
    explicit AudioSection(ProcessLockImpl& lock) : lock_(lock) {
      lock_.audioInside_.fetch_add(1);
      if (lock_.holders_.load() > 0) {
        lock_.audioInside_.fetch_sub(1);
        return;
      }
      entered_ = true;
      outerThread_ = lock_.audioSectionThread_.exchange(pthread_self(), std::memory_order_relaxed);
    }
    ~AudioSection() {
      if (!entered_) return;
      lock_.audioSectionThread_.store(outerThread_, std::memory_order_relaxed);
      lock_.audioInside_.fetch_sub(1);
    }
    bool entered() const { return entered_; }
    AudioSection(const AudioSection&) = delete;
    AudioSection& operator=(const AudioSection&) = delete;

   private:
    ProcessLockImpl& lock_;
    pthread_t outerThread_ = 0;
    bool entered_ = false;
  };

 protected:
  void resetProcessLock() { holders_.store(0); }

 private:
  // Holders of a Scope on this thread (any lock). The audio callbacks never
  // hold one, so this thread-local storage is never touched there (a first
  // touch would have the C library allocate it).
  static inline thread_local int scopesOfThisThread = 0;

  std::atomic<int32_t> holders_{0};
  std::atomic<int32_t> audioInside_{0};
  // The thread inside this lock's audio section (0: none): a holder on that
  // very thread must not wait for its own render to end.
  std::atomic<pthread_t> audioSectionThread_{0};
};
