#pragma once
// One call measured on the calling thread: its time, the thread's voluntary
// context switches during it (the thread slept: it waited for a lock, a
// condition or a file, not merely being preempted), its page faults, and
// the heap calls (ThreadCallCounters.h) and memory maps (mmap, munmap,
// mremap, madvise: tests/support/ThreadMemoryMaps.h) it made, with totals
// per kind of call.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "bench/ThreadCallCounters.h"
#include "tests/support/ThreadMemoryMaps.h"

namespace lumo::bench {

inline int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct CallSample {
  int64_t nanoseconds = 0;
  long voluntarySwitches = 0;
  long faults = 0;  // minor and major
  ThreadCalls calls;
  long maps = 0;
};

// Measures `call` on this thread, armed for the heap and map counts.
template <class Call>
CallSample measureCall(Call&& call) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_THREAD, &before);
  const ThreadCalls callsBefore = threadCalls();
  const int64_t start = monotonicNanoseconds();
  lumo::testing::startCountingThreadMaps();
  {
    const ArmedThreadCalls armed;
    call();
  }
  const long maps = lumo::testing::stopCountingThreadMaps();
  const int64_t end = monotonicNanoseconds();
  const ThreadCalls callsAfter = threadCalls();
  ::getrusage(RUSAGE_THREAD, &after);
  CallSample sample;
  sample.nanoseconds = end - start;
  sample.voluntarySwitches = after.ru_nvcsw - before.ru_nvcsw;
  sample.faults = (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt);
  sample.calls.allocations = callsAfter.allocations - callsBefore.allocations;
  sample.calls.frees = callsAfter.frees - callsBefore.frees;
  sample.maps = maps;
  return sample;
}

// Totals of one kind of call over a run.
struct CallTotals {
  long calls = 0;
  long waits = 0;  // calls during which the thread slept
  long switches = 0;
  int64_t longest = 0;
  int64_t total = 0;        // nanoseconds of all calls
  int64_t longestWait = 0;  // the longest call that slept
  long faultingCalls = 0;   // counted only once the run is past its start
  long faults = 0;
  int64_t longestFaulting = 0;
  long startFaults = 0;  // in the run's start, before that
  long allocations = 0, frees = 0, maps = 0;

  void add(const CallSample& s, bool countFaults) {
    ++calls;
    longest = std::max(longest, s.nanoseconds);
    total += s.nanoseconds;
    if (!countFaults) startFaults += s.faults;
    if (s.voluntarySwitches > 0) {
      ++waits;
      switches += s.voluntarySwitches;
      longestWait = std::max(longestWait, s.nanoseconds);
    }
    if (countFaults && s.faults > 0) {
      ++faultingCalls;
      faults += s.faults;
      longestFaulting = std::max(longestFaulting, s.nanoseconds);
    }
    allocations += s.calls.allocations;
    frees += s.calls.frees;
    maps += s.maps;
  }
  void add(const CallTotals& o) {
    calls += o.calls;
    waits += o.waits;
    switches += o.switches;
    longest = std::max(longest, o.longest);
    total += o.total;
    startFaults += o.startFaults;
    longestWait = std::max(longestWait, o.longestWait);
    faultingCalls += o.faultingCalls;
    faults += o.faults;
    longestFaulting = std::max(longestFaulting, o.longestFaulting);
    allocations += o.allocations;
    frees += o.frees;
    maps += o.maps;
  }
};

}  // namespace lumo::bench
