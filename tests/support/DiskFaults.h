#pragma once
// Disk faults for the library's failure tests: a folder whose entries can be
// neither added, removed nor renamed, and a limit on the size of written files.
//
// Write permission does not stop root, so as root the folder gets the
// immutable flag instead; where neither works, locked() says so and the test
// skips.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include <juce_core/juce_core.h>

namespace lumo::testing {

class LockedFolder {
 public:
  explicit LockedFolder(const juce::File& folder) : path_(folder.getFullPathName().toStdString()) {
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) return;
    if (::geteuid() != 0) {
      mode_ = status.st_mode & 07777;
      locked_ = ::chmod(path_.c_str(), mode_ & ~mode_t(0222)) == 0;
      byPermissions_ = locked_;
      return;
    }
    locked_ = setImmutable(true);
  }
  ~LockedFolder() { unlock(); }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool locked() const { return locked_; }
  void unlock() {
    if (!locked_) return;
    if (byPermissions_) ::chmod(path_.c_str(), mode_);
    else setImmutable(false);
    locked_ = false;
  }

 private:
  bool setImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  mode_t mode_ = 0;
  bool locked_ = false;
  bool byPermissions_ = false;
};

// Files written while the object lives may not grow past `bytes` (writes
// beyond fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace lumo::testing
