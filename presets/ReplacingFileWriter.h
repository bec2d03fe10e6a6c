#pragma once
// Writes a file through a temporary and moves it over the target only when
// every write and the close succeeded, so a write that fails half-way
// leaves the previous file as it was. Text mode stores every line feed as
// carriage return + line feed.
//
// The temporary has no name in the target's folder while it is written,
// where the file system can make such files (most local ones): a process
// killed before the commit leaves nothing behind. It is given a hidden name
// beside the target only for the moment of the move; elsewhere it bears
// that name from the start. A named temporary is locked while its writer
// lives, so one left by a process that ended can be told from one being
// written, and removed (removeLeftBehindIn).

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace lumo::presets {

enum class LineEndings { AsWritten, CarriageReturnLineFeed };

class ReplacingFileWriter {
 public:
  ReplacingFileWriter() = default;
  ~ReplacingFileWriter();  // abandons an uncommitted temporary
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  // Creates the temporary of `target`; false when the target is a folder or
  // a file made read-only (no write permission for anyone, or none for this
  // process), or its folder does not exist or is not writable.
  bool open(const juce::File& target, LineEndings endings);
  bool isOpen() const { return descriptor_ >= 0; }

  // False once any write has failed; the failure sticks until commit().
  bool write(const void* bytes, std::size_t count);
  bool flush();
  bool good() const { return isOpen() && !failed_; }
  // Whether the last failure (of open, a write, flush or commit) came from a
  // full disk or an exhausted quota rather than from anything else.
  bool lackedSpace() const { return lackedSpace_; }
  // Bytes stored so far (line ends counted as stored).
  int64_t position() const { return position_; }

  // Closes the temporary and moves it over the target. On any failure the
  // temporary is removed, the target is untouched and the answer is false.
  bool commit();
  // Closes and removes the temporary, leaving the target untouched.
  void abandon();

  // Removes from `folder` the temporaries that writers which ended before
  // their commit (a process killed at that moment) left under their hidden
  // names; those of writers still at work stay.
  static void removeLeftBehindIn(const juce::File& folder);

 private:
  bool writeRaw(const char* bytes, std::size_t count);
  // Hands the buffered bytes to the file.
  bool drain();
  // Gives the unnamed temporary its hidden name beside the target.
  bool nameTemporary();
  // Marks the write failed, noting whether the system call that failed did so
  // for want of space (errno is read at once, before anything can change it).
  void noteFailure();
  void closeDescriptor();

  int descriptor_ = -1;
  std::string buffer_;
  juce::File target_;
  juce::File temporary_;  // its hidden name once it has one
  bool named_ = false;
  LineEndings endings_ = LineEndings::AsWritten;
  bool failed_ = false;
  bool lackedSpace_ = false;
  int64_t position_ = 0;
};

}  // namespace lumo::presets
