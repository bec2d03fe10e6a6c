/*
 * Samples the process's CPU time; a measurement takes one sample before the work and one after,
 * then subtracts them with the operator below.
 */
#include "tools/lumohost/CpuTime.h"

#include <sys/resource.h>
#include <ctime>

namespace lumo::host {

namespace {
double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_usec); }
}  // namespace

CpuSeconds processCpuSeconds() {
  CpuSeconds seconds;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    seconds.user = toSeconds(usage.ru_utime);
    seconds.system = toSeconds(usage.ru_stime);
  }
  timespec clock{};
  // If the CPU clock cannot be read, total falls back to the tick-grained sum of user and system,
  // which stays 0 when getrusage also failed.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &clock) == 0)
    seconds.total = static_cast<double>(clock.tv_sec) + 1.0e-9 * static_cast<double>(clock.tv_nsec);
  else
    seconds.total = seconds.user + seconds.system;
  return seconds;
}

CpuSeconds operator-(const CpuSeconds& later, const CpuSeconds& earlier) {
  return {later.user - earlier.user, later.system - earlier.system, later.total - earlier.total};
}

}  // namespace lumo::host
