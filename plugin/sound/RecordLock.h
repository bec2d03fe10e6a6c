#pragma once
// The program record, and what the plug-in derives from it (the engine
// connections it made, the waves it sent last), have one owner at a time.
// Every thread but the audio thread waits for the record lock; the audio
// thread only tries it (a named try-lock: no waiting, no allocation), and
// what it could not do then waits for a later callback that owns it.
//
// Lock order: the library lock, then the record lock, then the process lock
// (a preset load reads the library, then rewrites the record while no render
// runs). Nothing that holds the record lock takes the library lock or the
// control maps' locks.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumo::plugin {

class RecordLock {
 public:
  enum class Mode { Wait, Try };
  // `ownerships`, when given, counts each time the record is owned: only an
  // owner writes it, any thread may read it.
  RecordLock(std::recursive_mutex& mutex, Mode mode, std::atomic<uint64_t>* ownerships = nullptr)
      : mutex_(mutex), owned_(mode == Mode::Try ? mutex.try_lock() : (mutex.lock(), true)) {
    if (owned_ && ownerships != nullptr)
      ownerships->store(ownerships->load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  ~RecordLock() {
    if (owned_) mutex_.unlock();
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  // True when this thread owns the record for the lifetime of this object.
  explicit operator bool() const { return owned_; }

 private:
  std::recursive_mutex& mutex_;
  bool owned_;
};

}  // namespace lumo::plugin
