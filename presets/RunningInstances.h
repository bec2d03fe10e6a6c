#pragma once
// Which processes use the library folder right now. Each process holds one
// marker file "running<n>" in the product folder inside the data folder,
// locked with flock for as long as its library lives; <n> is its instance
// number. A marker counts as running only while some process holds its lock,
// so a process that crashed or was killed leaves no live marker behind, and
// the next process to start takes the first number whose marker is free.
// Marker files are never deleted: a stale one is simply taken again.
//
// The same folder holds "library.lock", the lock file that processes hold
// (CrossProcessLock) around every change of the tree and while they create or
// release their library, so no process reads or changes the tree while
// another one changes it, repairs it or writes its last snapshot. (Creation
// and release wait for it only briefly, and then neither repair nor write.)

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::presets {

class RunningInstances {
 public:
  static constexpr const char* kMarkerPrefix = "running";
  static constexpr const char* kLockFileName = "library.lock";
  // Instance numbers tried before giving up; far more than hosts run at once.
  static constexpr int32_t kMaxInstances = 1024;

  // `folder` is an absolute native path; it is created when missing. With
  // any other text no marker is ever made and this process has no number.
  explicit RunningInstances(std::string folder);
  ~RunningInstances();
  RunningInstances(const RunningInstances&) = delete;
  RunningInstances& operator=(const RunningInstances&) = delete;

  // Takes the first instance number whose marker nobody holds. The number,
  // or 0 when no marker could be created or locked (a read-only folder):
  // this process then runs without a number, is never counted and never
  // told of changes.
  int32_t join();
  // Releases the marker (the file stays).
  void leave();
  int32_t number() const { return number_; }

  // The numbers whose markers are held, this process's included, ascending.
  std::vector<int32_t> liveNumbers() const;
  int32_t count() const { return static_cast<int32_t>(liveNumbers().size()); }

  // The full path of "library.lock"; empty without a marker folder.
  std::string lockFilePath() const;

 private:
  std::string markerPath(int32_t n) const;

  std::string folder_;
  int fd_ = -1;
  int32_t number_ = 0;
};

}  // namespace lumo::presets
