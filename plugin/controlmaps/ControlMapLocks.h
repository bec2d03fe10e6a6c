#pragma once
// The two process-wide locks of the MIDI control maps, shared by every plug-in
// instance:
// - the control-manager lock guards each instance's current map, learn state
//   and smoothing, and every change to a map that an instance may have current;
// - the control-map lock guards the assignments of every map.
// Both are recursive. The GUI side waits for them; the audio side only tries
// them (ControlTryLock) and skips its work while another thread holds one.
// Lock order: control-manager lock, then the repository's lock, then the
// control-map lock.

#include <mutex>

namespace lumo::plugin {

std::recursive_mutex& controlManagerLock();
std::recursive_mutex& controlMapLock();

// A try-lock for the audio thread: never waits, never allocates.
class ControlTryLock {
 public:
  explicit ControlTryLock(std::recursive_mutex& lock) : lock_(lock), owned_(lock.try_lock()) {}
  ~ControlTryLock() {
    if (owned_) lock_.unlock();
  }
  ControlTryLock(const ControlTryLock&) = delete;
  ControlTryLock& operator=(const ControlTryLock&) = delete;
  explicit operator bool() const { return owned_; }

 private:
  std::recursive_mutex& lock_;
  bool owned_;
};

}  // namespace lumo::plugin
