#pragma once
// Tells the moment a folder appears directly inside another (made there, or
// moved in): the moment another process begins building an entry, or parks
// one during a renumbering, so a test can kill it right there.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <juce_core/juce_core.h>

namespace lumo::testing {

class FolderWatch {
 public:
  explicit FolderWatch(const juce::File& folder, uint32_t events = IN_CREATE | IN_MOVED_TO)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.getFullPathName().toRawUTF8(), events) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // True as soon as a folder whose name `matches` appeared there; false
  // after `timeout`.
  bool wait(std::chrono::milliseconds timeout,
            const std::function<bool(const std::string&)>& matches = [](const std::string&) { return true; }) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    alignas(inotify_event) char events[4096];
    while (fd_ >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, int(left.count())) <= 0) continue;
      const ssize_t got = ::read(fd_, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_ISDIR) != 0 && matches(event->len > 0 ? event->name : "")) return true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

}  // namespace lumo::testing
