#pragma once
// Disk faults for the library's failure tests: a folder whose entries can be
// neither added, removed nor renamed, a limit on the size of written files,
// and a disk that is really full.
//
// Write permission does not stop root, so as root the folder gets the
// immutable flag instead; where neither works, locked() says so and the test
// skips.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A small file system of its own (tmpfs: `bytes` of room, `files` inodes)
// mounted over an empty folder while the object lives, which the test then
// fills: writes fail with ENOSPC as on a full disk, not with the EFBIG of a
// file size limit. Mounting needs the right to (root in the test
// containers); where it is refused, mounted() says so and the test skips.
class SmallDisk {
 public:
  SmallDisk(const juce::File& folder, std::size_t bytes, int files)
      : path_(folder.getFullPathName().toStdString()) {
    const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(files);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  // Takes every block that is left (one file grows until the disk refuses).
  void fillBlocks() {
    const int fd = ::open((path_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const char page[4096] = {};
    while (::write(fd, page, sizeof page) > 0) {
    }
    ::close(fd);
  }
  // Takes every block but `bytes` (whole pages): a disk nearly full.
  void fillBlocksLeaving(off_t bytes) {
    fillBlocks();
    const std::string filler = path_ + "/.filler";
    struct stat status {};
    if (::stat(filler.c_str(), &status) != 0) return;
    static_cast<void>(::truncate(filler.c_str(), status.st_size > bytes ? status.st_size - bytes : 0));
  }
  // Takes every inode that is left (empty files until the disk refuses).
  void fillInodes() {
    for (int k = 0;; ++k) {
      const int fd = ::open((path_ + "/.inode-" + std::to_string(k)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            0644);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return;
      }
      ::close(fd);
      fillers_ = k + 1;
    }
  }
  // Gives the room back.
  void empty() {
    ::unlink((path_ + "/.filler").c_str());
    for (int k = 0; k < fillers_; ++k) ::unlink((path_ + "/.inode-" + std::to_string(k)).c_str());
    fillers_ = 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  int fillers_ = 0;
};

}  // namespace lumo::testing
