#include "presets/RunningInstances.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumo::presets {
namespace {

int openMarker(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool tryLock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void makeFolder(const std::string& folder) {
  // Each missing level of the path is created; existing ones are left alone.
  for (std::size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0755);
}

// The number of a marker file name, or 0 for any other name.
int32_t markerNumber(const char* name) {
  const std::size_t prefix = std::strlen(RunningInstances::kMarkerPrefix);
  if (std::strncmp(name, RunningInstances::kMarkerPrefix, prefix) != 0) return 0;
  const char* digits = name + prefix;
  if (*digits == '\0' || *digits == '0') return 0;
  int32_t n = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || n > RunningInstances::kMaxInstances) return 0;
    n = n * 10 + (*c - '0');
  }
  return n <= RunningInstances::kMaxInstances ? n : 0;
}

}  // namespace

RunningInstances::RunningInstances(std::string folder) : folder_(std::move(folder)) {
  // Without an absolute folder there is nowhere to keep markers: the process
  // then runs without a number.
  if (folder_.empty() || folder_[0] != '/') folder_.clear();
  else makeFolder(folder_);
}

RunningInstances::~RunningInstances() { leave(); }

std::string RunningInstances::markerPath(int32_t n) const {
  return folder_ + "/" + kMarkerPrefix + std::to_string(n);
}

int32_t RunningInstances::join() {
  leave();
  if (folder_.empty()) return 0;
  for (int32_t n = 1; n <= kMaxInstances; ++n) {
    const int fd = openMarker(markerPath(n), O_RDWR | O_CREAT);
    if (fd < 0) continue;  // this marker cannot be opened (another user's, say): try the next
    if (tryLock(fd, LOCK_EX)) {
      fd_ = fd;
      number_ = n;
      return n;
    }
    ::close(fd);
  }
  return 0;
}

void RunningInstances::leave() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
  number_ = 0;
}

std::vector<int32_t> RunningInstances::liveNumbers() const {
  std::vector<int32_t> live;
  if (folder_.empty()) return live;
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return live;
  while (const dirent* entry = ::readdir(dir)) {
    const int32_t n = markerNumber(entry->d_name);
    if (n == 0) continue;
    if (n == number_) {
      live.push_back(n);
      continue;
    }
    // A marker whose lock can be shared right now is held by nobody. Our own
    // lock, taken through another open file, would refuse it too.
    const int fd = openMarker(markerPath(n), O_RDONLY);
    if (fd < 0) continue;
    if (tryLock(fd, LOCK_SH)) ::flock(fd, LOCK_UN);
    else live.push_back(n);
    ::close(fd);
  }
  ::closedir(dir);
  std::sort(live.begin(), live.end());
  return live;
}

std::string RunningInstances::lockFilePath() const {
  return folder_.empty() ? std::string() : folder_ + "/" + kLockFileName;
}

}  // namespace lumo::presets
