#pragma once
// Another process that holds flocks on lock files (the library's, the
// control folder's) until it is let go, or killed with this one: a host
// that keeps the library busy, or one stopped in a debugger.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lumo::testing {

class LockHolder {
 public:
  explicit LockHolder(const std::vector<std::string>& lockFiles) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork of a threaded process.
      ::close(ready[0]);
      ::close(release[1]);
      char held = 'y';
      for (const std::string& path : lockFiles) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) held = 'n';
      }
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      char end;
      while (::read(release[0], &end, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 'n';
    held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { letGo(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True once the other process holds every lock file.
  bool held() const { return held_; }
  void letGo() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace lumo::testing
