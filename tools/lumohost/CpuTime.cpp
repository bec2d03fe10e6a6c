#include "tools/lumohost/CpuTime.h"

#include <sys/resource.h>

namespace lumo::host {

namespace {
double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_usec); }
}  // namespace

CpuSeconds processCpuSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return {};
  return {toSeconds(usage.ru_utime), toSeconds(usage.ru_stime)};
}

CpuSeconds operator-(const CpuSeconds& later, const CpuSeconds& earlier) {
  return {later.user - earlier.user, later.system - earlier.system};
}

}  // namespace lumo::host
