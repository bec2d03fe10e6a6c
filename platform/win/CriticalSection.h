#pragma once
// A process-wide critical section as the instrument uses it: recursive, with a
// try-enter for the audio thread, over the standard recursive mutex.

#include <mutex>

namespace lumo::platform {

class CriticalSection {
 public:
  void enter() { mutex_.lock(); }
  bool tryEnter() { return mutex_.try_lock(); }
  void leave() { mutex_.unlock(); }

  // Satisfies BasicLockable, so std::lock_guard and std::unique_lock work too.
  void lock() { enter(); }
  bool try_lock() { return tryEnter(); }
  void unlock() { leave(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace lumo::platform
