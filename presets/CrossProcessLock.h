#pragma once
// A lock that orders the processes sharing a data folder: an exclusive flock
// on a lock file, held from the first step of a change to its last. The
// kernel drops it with the process that holds it, so a process that crashed
// or was killed never leaves it taken.
//
// Within a process it is recursive: the thread that holds a lock file may
// take it again (only the outermost hold locks and unlocks the file), and
// other threads wait for it as they wait for another process. Never take it
// on the audio thread.

#include <chrono>
#include <string>

namespace lumo::presets {

class CrossProcessLock {
 public:
  // How long a change waits for other processes before it gives up.
  static constexpr std::chrono::milliseconds kChangeWait{10000};

  // Waits at most `wait` for the lock file at `path` (an absolute native
  // path; the file is created when missing).
  CrossProcessLock(const std::string& path, std::chrono::milliseconds wait);
  ~CrossProcessLock();
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  // False only when another process or thread kept the lock for the whole
  // wait: the caller must then change nothing. A lock file that cannot be
  // made (an empty path, a read-only folder) locks nothing and holds: such a
  // folder cannot be changed by any process.
  bool held() const { return entry_ != nullptr; }
  // True when this hold is the outermost one of this thread.
  bool outermost() const { return outermost_; }

  struct Entry;

 private:
  static void release(Entry& entry);

  Entry* entry_ = nullptr;
  bool outermost_ = false;
};

}  // namespace lumo::presets
