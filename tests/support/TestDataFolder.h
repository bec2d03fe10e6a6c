#pragma once
// A fresh, empty data folder for one test: $LUMO_DATA_DIR points to it while
// the object lives; it is deleted afterwards.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

namespace lumo::testing {

class TestDataFolder {
 public:
  TestDataFolder() : TestDataFolder(juce::File::getSpecialLocation(juce::File::tempDirectory)) {}
  // One made in `parent` (a file system of the test's own).
  explicit TestDataFolder(const juce::File& parent) {
    root_ = parent.getNonexistentChildFile("lumo-test-" + juce::String(::getpid()) + "-" +
                                           juce::String(juce::Random().nextInt64()), "");
    root_.createDirectory();
    const char* old = std::getenv("LUMO_DATA_DIR");
    if (old != nullptr) previous_ = old, hadPrevious_ = true;
    ::setenv("LUMO_DATA_DIR", root_.getFullPathName().toRawUTF8(), 1);
  }
  ~TestDataFolder() {
    if (hadPrevious_) ::setenv("LUMO_DATA_DIR", previous_.c_str(), 1);
    else ::unsetenv("LUMO_DATA_DIR");
    root_.deleteRecursively();
  }
  TestDataFolder(const TestDataFolder&) = delete;
  TestDataFolder& operator=(const TestDataFolder&) = delete;

  const juce::File& root() const { return root_; }
  std::string path() const { return root_.getFullPathName().toStdString(); }
  juce::File file(const juce::String& relative) const { return root_.getChildFile(relative); }

 private:
  juce::File root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

inline void writeBytes(const juce::File& file, const std::string& bytes) {
  file.getParentDirectory().createDirectory();
  if (bytes.empty()) {  // replaceWithData deletes the file for no bytes
    file.deleteFile();
    file.create();
    return;
  }
  file.replaceWithData(bytes.data(), bytes.size());
}

inline std::string readBytes(const juce::File& file) {
  juce::MemoryBlock block;
  file.loadFileAsData(block);
  return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

}  // namespace lumo::testing
