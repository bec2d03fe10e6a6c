#include "presets/CrossProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace lumo::presets {

// One per lock file for the life of the process: the thread that holds it
// and how often, and the open file that carries the flock. (A mutex and a
// condition rather than a recursive timed mutex: the thread sanitizer cannot
// follow the latter's timed locking.)
struct CrossProcessLock::Entry {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id holder;  // guarded by mutex
  int depth = 0;           // guarded by mutex
  int fd = -1;             // used by the holder only
};

namespace {

CrossProcessLock::Entry& entryFor(const std::string& path) {
  static std::mutex registryMutex;
  static std::map<std::string, std::unique_ptr<CrossProcessLock::Entry>> registry;
  const std::lock_guard<std::mutex> guard(registryMutex);
  auto& entry = registry[path];
  if (!entry) entry = std::make_unique<CrossProcessLock::Entry>();
  return *entry;
}

int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The lock file opened for locking, or -1. A link is not followed (it could
// lead anywhere), and only a plain file will do: a folder, a pipe or a
// device is no lock file. flock needs no write access, so a lock file made
// by another user that this one may only read locks all the same.
int openLockFile(const std::string& path) {
  if (path[0] != '/') return -1;
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = openRetrying(path, O_RDWR | O_CREAT | kFlags);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = openRetrying(path, O_RDONLY | kFlags);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

enum class Flock { Taken, Busy, Refused };

// When a wait ends: at its deadline, or earlier when it gives way.
class WaitEnd {
 public:
  WaitEnd(std::chrono::milliseconds wait, CrossProcessLock::GiveWay giveWay)
      : start_(std::chrono::steady_clock::now()), deadline_(start_ + wait), giveWay_(giveWay) {}
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  bool reached() const {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) return true;
    gaveWay_ = giveWay_.when != nullptr && now - start_ >= giveWay_.after && giveWay_.when();
    return gaveWay_;
  }
  bool givesWay() const { return giveWay_.when != nullptr; }
  // The wait ended by giving way.
  bool gaveWay() const { return gaveWay_; }

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point deadline_;
  CrossProcessLock::GiveWay giveWay_;
  mutable bool gaveWay_ = false;
};

// Tries the flock until the wait ends, looking often at first and then every
// few milliseconds: holds are short, and a blocking flock could not give up.
Flock lockUntil(int fd, const WaitEnd& end) {
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Flock::Taken;
    if (errno != EWOULDBLOCK && errno != EINTR) return Flock::Refused;
    if (end.reached()) return Flock::Busy;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

// Waits until no other thread of this process holds the entry, or the wait
// ends; false then.
bool waitForOtherThreads(CrossProcessLock::Entry& entry, std::unique_lock<std::mutex>& guard, const WaitEnd& end) {
  const auto free = [&] { return entry.depth == 0; };
  if (!end.givesWay()) return entry.released.wait_until(guard, end.deadline(), free);
  while (!free()) {
    if (end.reached()) return false;
    entry.released.wait_for(guard, std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

CrossProcessLock::CrossProcessLock(const std::string& path, std::chrono::milliseconds wait)
    : CrossProcessLock(path, wait, GiveWay{}) {}

CrossProcessLock::CrossProcessLock(const std::string& path, std::chrono::milliseconds wait, GiveWay giveWay)
    : path_(path) {
  const WaitEnd end(wait, giveWay);
  Entry& entry = entryFor(path);
  {
    std::unique_lock<std::mutex> guard(entry.mutex);
    if (entry.depth > 0 && entry.holder == std::this_thread::get_id()) {
      ++entry.depth;
      entry_ = &entry;
      return;
    }
    if (!waitForOtherThreads(entry, guard, end)) {
      gaveWay_ = end.gaveWay();
      return;
    }
    entry.holder = std::this_thread::get_id();
    entry.depth = 1;
  }
  // Other threads wait for this one meanwhile, as for another process.
  // Without a shared folder there is nobody to order.
  int fd = -1;
  if (!path.empty()) {
    fd = openLockFile(path);
    // A lock file that cannot be locked orders nothing: working on without
    // it would let processes change the folder at the same time.
    const Flock taken = fd >= 0 ? lockUntil(fd, end) : Flock::Refused;
    if (taken != Flock::Taken) {
      if (fd >= 0) ::close(fd);
      refused_ = taken == Flock::Refused;
      gaveWay_ = end.gaveWay();
      release(entry);
      return;
    }
  }
  entry.fd = fd;
  entry_ = &entry;
  outermost_ = true;
}

CrossProcessLock::~CrossProcessLock() {
  if (entry_ == nullptr) return;
  {
    const std::lock_guard<std::mutex> guard(entry_->mutex);
    if (entry_->depth > 1) {
      --entry_->depth;
      return;
    }
  }
  if (entry_->fd >= 0) {
    ::flock(entry_->fd, LOCK_UN);
    ::close(entry_->fd);
    entry_->fd = -1;
  }
  release(*entry_);
}

void CrossProcessLock::release(Entry& entry) {
  {
    const std::lock_guard<std::mutex> guard(entry.mutex);
    entry.depth = 0;
    entry.holder = std::thread::id();
  }
  entry.released.notify_all();
}

}  // namespace lumo::presets
