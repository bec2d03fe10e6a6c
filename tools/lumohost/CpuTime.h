#pragma once
// CPU time the whole process has used so far, all threads, user and system.

namespace lumo::host {

struct CpuSeconds {
  // The kernel's split into user and system time, which it may count in whole
  // timer ticks (1 ms or more).
  double user = 0.0;
  double system = 0.0;
  // Both together from the process's CPU clock, to the nanosecond: a short
  // render's cost is not rounded to a tick.
  double total = 0.0;
};

CpuSeconds processCpuSeconds();
CpuSeconds operator-(const CpuSeconds& later, const CpuSeconds& earlier);

}  // namespace lumo::host
