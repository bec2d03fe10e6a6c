#pragma once
// What a thread asks of the heap while it is armed: ThreadCallCounters.cpp
// replaces malloc, calloc, realloc, free, posix_memalign, aligned_alloc,
// memalign and valloc for the whole program (a plug-in loaded with dlopen
// calls them too), counting the calls of armed threads only. The memory
// maps are counted by tests/support/ThreadMemoryMaps.cpp. List both in the
// sources of the one program that counts.

namespace lumo::bench {

struct ThreadCalls {
  long allocations = 0;  // malloc, calloc, realloc, the aligned forms
  long frees = 0;        // free, and realloc to size 0
};

// Arms or disarms the calling thread; the counts go on from where they were.
void armThreadCallCounting(bool armed);
bool threadCallCountingArmed();
// The calling thread's counts so far (armed calls only).
ThreadCalls threadCalls();

// Arms the calling thread for the life of the object (and restores the state it found).
class ArmedThreadCalls {
 public:
  ArmedThreadCalls() : wasArmed_(threadCallCountingArmed()) { armThreadCallCounting(true); }
  ~ArmedThreadCalls() { armThreadCallCounting(wasArmed_); }
  ArmedThreadCalls(const ArmedThreadCalls&) = delete;
  ArmedThreadCalls& operator=(const ArmedThreadCalls&) = delete;

 private:
  bool wasArmed_;
};

}  // namespace lumo::bench
