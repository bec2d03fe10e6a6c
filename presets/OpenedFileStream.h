#pragma once
// A stream over one opened regular file: its length is the length of the
// file it opened, taken from the open descriptor. A stream that asks the path
// for its length (as the toolkit's file stream does) never reaches its end
// when another process replaces the file by a longer one while it reads.

#include <juce_core/juce_core.h>

#include <memory>

namespace lumo::presets {

class OpenedFileStream final : public juce::InputStream {
 public:
  // Null when the path cannot be opened or is not a regular file (a FIFO or
  // a device would wait for a writer or read without end).
  static std::unique_ptr<OpenedFileStream> open(const juce::File& file);
  ~OpenedFileStream() override;

  juce::int64 getTotalLength() override { return length_; }
  bool isExhausted() override { return position_ >= length_; }
  int read(void* destination, int bytes) override;
  juce::int64 getPosition() override { return position_; }
  bool setPosition(juce::int64 position) override;

 private:
  OpenedFileStream(int descriptor, juce::int64 length) : descriptor_(descriptor), length_(length) {}

  int descriptor_;
  juce::int64 length_;
  juce::int64 position_ = 0;
};

}  // namespace lumo::presets
