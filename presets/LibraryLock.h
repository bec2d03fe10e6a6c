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

#include <mutex>

namespace lumo::presets {

std::recursive_mutex& libraryMutex();

class LibraryLock {
 public:
  LibraryLock() : guard_(libraryMutex()) {}
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> guard_;
};

}  // namespace lumo::presets
