#pragma once
// The one lock of the preset library, shared by every reader and writer of
// the process: the host's GUI thread (preset operations, the editor's tool
// bar, the periodic synchronisation with other processes), the preset worker
// thread (loads asked for by MIDI), the bank autoload and the sound map's
// walks. It is recursive, so an operation that holds it may call others that
// take it again, and listeners told under it may query the library.
//
// Take it around every sequence that must see one state of the library:
// a query followed by a load, a walk over banks, presets and their records.
// Pointers the library hands out (banks, sub-banks, records) stay valid only
// while the lock is held, since a synchronisation replaces every list. The
// audio thread never takes it.
//
// Work that must not run under it (a call into a host, which may take locks
// of its own that another of its threads holds while it waits for ours) is
// put off to the moment this thread lets go of it: runWhenReleased.

#include <mutex>

namespace lumo::presets {

std::recursive_mutex& libraryMutex();

class LibraryLock {
 public:
  // How a thread waits for the lock. A thread that must not wait long for
  // another process (a preset that MIDI or the host's audio thread asked
  // for) waits Briefly: while it does, a holder that waits for another
  // process's lock file gives that wait up after a moment (the library's
  // changes give way to aBriefWaiterWaits), and the brief waiter then waits
  // for that process no longer than its own work does.
  enum class Patience { Usual, Brief };

  explicit LibraryLock(Patience patience = Patience::Usual);
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

  // True while this thread holds the lock.
  static bool heldByThisThread();
  // True while a thread waits Briefly for the lock, which another holds.
  static bool aBriefWaiterWaits();
  // Calls work(context) at once when this thread does not hold the lock,
  // else right after its outermost hold ends (once, however often it was
  // asked for meanwhile). Returns false, doing nothing, when too many
  // different calls already wait: the caller then makes its own later.
  static bool runWhenReleased(void (*work)(void*), void* context);
  // Drops this thread's put-off work for `context` (which is going away).
  static void forgetPutOffWork(void* context);

  // The lock when it is free now (or this thread holds it already); never waits.
  class Attempt {
   public:
    Attempt();
    ~Attempt();
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    explicit operator bool() const { return held_; }

   private:
    bool held_;
  };

 private:
  static void released();
};

}  // namespace lumo::presets
