#include "presets/CrossProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace lumo::presets {

// One per lock file for the life of the process: the thread that holds it
// and how often, and the open file that carries the flock.
struct CrossProcessLock::Entry {
  std::recursive_timed_mutex inProcess;
  int depth = 0;  // guarded by inProcess
  int fd = -1;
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

int openLockFile(const std::string& path) {
  if (path.empty() || path[0] != '/') return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Tries the flock until the deadline, looking often at first and then every
// few milliseconds: holds are short, and a blocking flock could not give up.
bool lockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

}  // namespace

CrossProcessLock::CrossProcessLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  Entry& entry = entryFor(path);
  if (!entry.inProcess.try_lock_until(deadline)) return;
  if (entry.depth == 0) {
    const int fd = openLockFile(path);
    // Without a lock file (a folder that cannot be written) there is nothing
    // to order: no process can change anything there.
    if (fd >= 0 && !lockUntil(fd, deadline)) {
      ::close(fd);
      entry.inProcess.unlock();
      return;
    }
    entry.fd = fd;
    outermost_ = true;
  }
  ++entry.depth;
  entry_ = &entry;
}

CrossProcessLock::~CrossProcessLock() {
  if (entry_ == nullptr) return;
  if (--entry_->depth == 0 && entry_->fd >= 0) {
    ::flock(entry_->fd, LOCK_UN);
    ::close(entry_->fd);
    entry_->fd = -1;
  }
  entry_->inProcess.unlock();
}

}  // namespace lumo::presets
