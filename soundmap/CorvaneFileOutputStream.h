#pragma once
// A JUCE output stream that writes through the instrument's file layer, so
// JUCE's image writers can store files where the library keeps its own. The
// file object is not owned and must be open for writing.

#include <juce_core/juce_core.h>

namespace lumo::presets {
class CCPFileIO;
}

namespace lumo::soundmap {

class CorvaneFileOutputStream : public juce::OutputStream {
 public:
  explicit CorvaneFileOutputStream(lumo::presets::CCPFileIO& file) : file_(file) {}

  bool write(const void* data, size_t numBytes) override;
  void flush() override;
  // Bytes written through this stream (the file layer keeps no position for
  // files open for writing).
  juce::int64 getPosition() override { return written_; }
  // Moving is not supported.
  bool setPosition(juce::int64) override { return false; }

 private:
  lumo::presets::CCPFileIO& file_;
  juce::int64 written_ = 0;
};

}  // namespace lumo::soundmap
