#pragma once
// The program record, and what the plug-in derives from it (the engine
// connections it made, the waves it sent last), have one owner at a time.
// Threads that may wait (the GUI thread, the preset worker) wait for it;
// the audio thread and every setParameter only try it (a named try-lock: no
// waiting, no allocation): a value that finds the record taken is left for
// its owner to apply (ParameterValueSlots.h), and other work waits for a
// later callback that owns it. Owners hold it briefly: never across file
// I/O, memory mapping or a call into the host.
//
// The outermost owner on a thread applies the values others left waiting as
// it takes the record and as it lets it go, and publishes the record's
// values for readers that do not own it.
//
// Lock order: the library lock, then the record lock, then the process lock
// (a preset load reads the library, then rewrites the record while no render
// runs). Nothing that holds the record lock takes the library lock or the
// control maps' locks.

namespace lumo::plugin {

class LiveProgram;

class RecordLock {
 public:
  enum class Mode { Wait, Try };
  RecordLock(LiveProgram& program, Mode mode);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  // True when this thread owns the record for the lifetime of this object.
  explicit operator bool() const { return owned_; }

 private:
  LiveProgram& program_;
  bool owned_;
};

}  // namespace lumo::plugin
