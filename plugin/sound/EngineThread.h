#pragma once
// Which thread may call one plug-in's engine directly, and which must not
// wait. The plug-in marks a thread for the length of a scope: its audio
// callbacks (direct and real time), and its own construction and every
// rewrite of the whole record while no render runs (direct). Every other
// thread hands engine messages over through the engine's lock-free queue.
//
// A thread that applies values others left waiting for the record (it may
// be the host's audio thread) must not wait either: it marks itself with a
// NoWaitScope, and what would wait (a preset load) goes to the worker.
//
// Hosts call the plug-in on their audio thread between its callbacks too
// (setParameter, setProgram, a chunk): for a value or a call into the host,
// the thread of the latest audio callback is taken for the host's audio
// thread, unless it is the thread that made the instance (a host that
// renders where it does everything else, an offline renderer, waits as it
// always did). A sound replaced as a whole goes by whether the host renders
// offline (plugin/HostRenderMode.h): an offline renderer's chunk is the
// sound before the call returns.
//
// The marks live in the plug-in object, not in thread-local storage: a
// thread's first touch of a loaded module's thread-local storage has the C
// library allocate it, and the host's audio thread must never allocate.
//
// Whether the host may render at all: not before its first resume (or
// first callback), nor after a suspend until it resumes or calls back. While
// it may not, the record's owner calls the engine directly (LiveProgram):
// nothing would take what it handed over.

#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace lumo::plugin {

class EngineThreads {
 public:
  EngineThreads() : creator_(pthread_self()) {}
  EngineThreads(const EngineThreads&) = delete;
  EngineThreads& operator=(const EngineThreads&) = delete;

  bool mayCallEngineDirectly() const { return isThisThread(realTime_) || isThisThread(direct_); }
  // Inside one of the plug-in's audio callbacks.
  bool onRealTimeThread() const { return isThisThread(realTime_); }
  // False inside the audio callbacks and inside a NoWaitScope.
  bool mayWaitOnThisThread() const { return !isThisThread(realTime_) && !isThisThread(noWait_); }
  // Inside an audio callback, or on the thread of the latest one when that
  // is not the thread that made the instance.
  bool onHostAudioThread() const {
    return isThisThread(realTime_) || (isThisThread(hostAudio_) && !pthread_equal(creator_, pthread_self()));
  }

  // The calling thread is scheduled in real time (FIFO, round robin or
  // deadline), as a host's audio thread is; one system call, no lock.
  static bool realTimeScheduled() {
    constexpr int kDeadline = 6;  // SCHED_DEADLINE, which older C library headers lack
    const int policy = ::sched_getscheduler(0);
    if (policy < 0) return false;
    const int plain = policy & ~SCHED_RESET_ON_FORK;
    return plain == SCHED_FIFO || plain == SCHED_RR || plain == kDeadline;
  }

  // Any thread: the host resumed, or called back since it last suspended.
  bool audioMayRun() const { return audioMayRun_.load(std::memory_order_acquire); }
  // The host's resume and suspend.
  void setAudioMayRun(bool mayRun) { audioMayRun_.store(mayRun, std::memory_order_release); }
  // Every audio callback: the host renders whatever it said (a load and a
  // compare: the flag's line is not written every block).
  void audioCallbackCame() {
    if (!audioMayRun_.load(std::memory_order_relaxed)) audioMayRun_.store(true, std::memory_order_release);
  }

 private:
  friend class EngineThreadScope;
  friend class NoWaitScope;
  static bool isThisThread(const std::atomic<pthread_t>& slot) {
    return pthread_equal(slot.load(std::memory_order_relaxed), pthread_self()) != 0;
  }

  // The thread in an audio callback, the thread rewriting the record (or
  // constructing), the thread that must not wait; 0 when none.
  std::atomic<pthread_t> realTime_{0};
  std::atomic<pthread_t> direct_{0};
  std::atomic<pthread_t> noWait_{0};
  // The thread of the latest audio callback (0: none yet), and the thread
  // that made the instance.
  std::atomic<pthread_t> hostAudio_{0};
  const pthread_t creator_;
  std::atomic<bool> audioMayRun_{false};
};

// Marks this thread in one slot for the length of a scope, and gives the
// slot back what it held (scopes nest).
class ThreadMarkScope {
 public:
  explicit ThreadMarkScope(std::atomic<pthread_t>& slot)
      : slot_(slot), saved_(slot_.exchange(pthread_self(), std::memory_order_relaxed)) {}
  ~ThreadMarkScope() { slot_.store(saved_, std::memory_order_relaxed); }
  ThreadMarkScope(const ThreadMarkScope&) = delete;
  ThreadMarkScope& operator=(const ThreadMarkScope&) = delete;

 private:
  std::atomic<pthread_t>& slot_;
  pthread_t saved_;
};

// An audio callback (real time), or a thread that may call the engine
// directly because no render runs meanwhile.
class EngineThreadScope : ThreadMarkScope {
 public:
  EngineThreadScope(EngineThreads& threads, bool realTime)
      : ThreadMarkScope(realTime ? threads.realTime_ : threads.direct_) {
    if (!realTime) return;
    threads.hostAudio_.store(pthread_self(), std::memory_order_relaxed);
    threads.audioCallbackCame();
  }
};

// Nothing done on this thread meanwhile waits (one thread at a time: the
// record's owner).
class NoWaitScope : ThreadMarkScope {
 public:
  explicit NoWaitScope(EngineThreads& threads) : ThreadMarkScope(threads.noWait_) {}
};

}  // namespace lumo::plugin
