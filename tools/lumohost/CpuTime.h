#pragma once
// CPU time the whole process has used so far, all threads, user and system.

namespace lumo::host {

struct CpuSeconds {
  double user = 0.0;
  double system = 0.0;
  double total() const { return user + system; }
};

CpuSeconds processCpuSeconds();
CpuSeconds operator-(const CpuSeconds& later, const CpuSeconds& earlier);

}  // namespace lumo::host
