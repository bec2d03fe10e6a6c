#include "presets/LibraryLock.h"

#include <atomic>

namespace lumo::presets {

namespace {

struct PutOffWork {
  void (*work)(void*);
  void* context;
};

// Per thread: how deep it holds the lock, and what waits for its release.
constexpr int kMostPutOff = 16;
thread_local int holdDepth = 0;
thread_local PutOffWork putOff[kMostPutOff];
thread_local int putOffCount = 0;

// Threads waiting Briefly for the lock now.
std::atomic<int> briefWaiters{0};

}  // namespace

// A function-local static: created on first use, before any library exists,
// and alive as long as the shared object.
std::recursive_mutex& libraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

LibraryLock::LibraryLock(Patience patience) {
  if (patience == Patience::Usual) {
    libraryMutex().lock();
  } else if (!libraryMutex().try_lock()) {
    // Counted while it waits: a holder waiting for another process gives way.
    briefWaiters.fetch_add(1, std::memory_order_relaxed);
    libraryMutex().lock();
    briefWaiters.fetch_sub(1, std::memory_order_relaxed);
  }
  ++holdDepth;
}

bool LibraryLock::aBriefWaiterWaits() { return briefWaiters.load(std::memory_order_relaxed) > 0; }

LibraryLock::~LibraryLock() { released(); }

LibraryLock::Attempt::Attempt() : held_(libraryMutex().try_lock()) {
  if (held_) ++holdDepth;
}

LibraryLock::Attempt::~Attempt() {
  if (held_) released();
}

void LibraryLock::released() {
  --holdDepth;
  libraryMutex().unlock();
  if (holdDepth != 0) return;
  // Work may take the lock again and put off more: run until none is left.
  while (putOffCount > 0) {
    const PutOffWork next = putOff[0];
    for (int n = 1; n < putOffCount; ++n) putOff[n - 1] = putOff[n];
    --putOffCount;
    next.work(next.context);
  }
}

bool LibraryLock::heldByThisThread() { return holdDepth > 0; }

bool LibraryLock::runWhenReleased(void (*work)(void*), void* context) {
  if (holdDepth == 0) {
    work(context);
    return true;
  }
  for (int n = 0; n < putOffCount; ++n)
    if (putOff[n].work == work && putOff[n].context == context) return true;
  if (putOffCount == kMostPutOff) return false;
  putOff[putOffCount++] = PutOffWork{work, context};
  return true;
}

void LibraryLock::forgetPutOffWork(void* context) {
  int kept = 0;
  for (int n = 0; n < putOffCount; ++n)
    if (putOff[n].context != context) putOff[kept++] = putOff[n];
  putOffCount = kept;
}

}  // namespace lumo::presets
