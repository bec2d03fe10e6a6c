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
  // How long creating or closing a plug-in instance waits: a host must not
  // hang because another process stopped while it held the lock. What the
  // lock would have allowed is then done later, or left to the next start.
  static constexpr std::chrono::milliseconds kStartWait{1000};

  // A wait that gives way to other work of this process: once it has waited
  // `after`, it ends without the lock as soon as `when()` answers true
  // (asked every few milliseconds), as if the wait had run out.
  struct GiveWay {
    bool (*when)() = nullptr;
    std::chrono::milliseconds after{0};
  };

  // Waits at most `wait` for the lock file at `path` (an absolute native
  // path; the file is created when missing).
  CrossProcessLock(const std::string& path, std::chrono::milliseconds wait);
  CrossProcessLock(const std::string& path, std::chrono::milliseconds wait, GiveWay giveWay);
  ~CrossProcessLock();
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  // False when another process or thread kept the lock for the whole wait,
  // or when the lock file cannot be locked (refused): the caller must then
  // change nothing. An empty path (no shared folder) locks nothing and holds.
  bool held() const { return entry_ != nullptr; }
  // True when the lock file is not a plain file this process can open and
  // lock (a folder, a symbolic link, a file it may not read, a file system
  // that refuses locks): no process can take it until it is removed, so
  // nothing may be changed at all.
  bool refused() const { return refused_; }
  // True when the wait was given up early, giving way (GiveWay), rather
  // than running out or being refused.
  bool gaveWay() const { return gaveWay_; }
  // True when this hold is the outermost one of this thread.
  bool outermost() const { return outermost_; }
  const std::string& path() const { return path_; }

  struct Entry;

 private:
  static void release(Entry& entry);

  std::string path_;
  Entry* entry_ = nullptr;
  bool outermost_ = false;
  bool refused_ = false;
  bool gaveWay_ = false;
};

}  // namespace lumo::presets
