/*
 * Thin wrappers over the standard library and the dynamic loader.
 */
#include "platform/win/ProcessServices.h"

#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

namespace lumo::platform {

void sleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t processClockMilliseconds() {
  using namespace std::chrono;
  // The count is cut to 32 bits, so it wraps every 2^32 ms, about 49.7 days.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string modulePath() {
  Dl_info info{};
  // Asking dladdr about this very function names the module containing it.
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr)
    return {};
  char resolved[PATH_MAX];
  // An unresolvable path is returned as the loader reported it.
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return info.dli_fname;
}

}  // namespace lumo::platform
