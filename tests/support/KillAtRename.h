#pragma once
// For peer programs only (include it in one file of the program, and link
// it with -Wl,--export-dynamic-symbol=rename): every rename of the process
// (the file layer's folder moves and file replacements, the C++ library's
// as well) passes through this rename() on its way to the C library and is
// counted, so a test can end the process right after any step of a change,
// as kill -9 would, or stop it there, as a debugger would.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>

#include <atomic>

namespace lumo::testing {

inline std::atomic<int> renamesMade{0};
inline std::atomic<int> killAtRename{-1};
inline std::atomic<int> killBeforeRename{-1};
inline std::atomic<int> stopAtRename{-1};

// The process kills itself (SIGKILL) right after its `count`-th rename from now.
inline void killAfterRenames(int count) { killAtRename = renamesMade.load() + count; }
// The process kills itself (SIGKILL) right before its `count`-th rename from
// now, which then never happens.
inline void killBeforeRenames(int count) { killBeforeRename = renamesMade.load() + count; }
// The process stops itself (SIGSTOP) right after its `count`-th rename from
// now, holding every lock it holds, until it is sent on (SIGCONT).
inline void stopAfterRenames(int count) { stopAtRename = renamesMade.load() + count; }

}  // namespace lumo::testing

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
  if (lumo::testing::renamesMade.load() + 1 == lumo::testing::killBeforeRename.load()) ::raise(SIGKILL);
  const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
  const int made = ++lumo::testing::renamesMade;
  if (made == lumo::testing::killAtRename.load()) ::raise(SIGKILL);
  if (made == lumo::testing::stopAtRename.load()) ::raise(SIGSTOP);
  return result;
}
