#pragma once
// The file layer on JUCE files and streams: reads through a buffered JUCE
// input stream, writes through a standard file stream into a temporary
// sibling that replaces the target when the file is closed.

#include "presets/CCPFileIO.h"
#include "presets/LibraryPath.h"
#include "presets/ReplacingFileWriter.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

namespace lumo::presets {

class CJuceFileIO : public CCPFileIO {
 public:
  static constexpr int kReadBufferSize = 4096;

  explicit CJuceFileIO(const PresetFileSettings* fileSettings);
  ~CJuceFileIO() override;

  int32_t openWithImportDialog(void* owner, const char* pattern, const char* description) override;
  int32_t openWithExportDialog(const char* suggestedName, const char* extension) override;
  int32_t openInDataFolder(const char* relativePath, const char* mode) override;
  int32_t open(const char* fullPath, const char* mode) override;
  int32_t close() override;
  int32_t abandon() override;
  int32_t write(const void* bytes, int32_t itemSize, int32_t itemCount) override;
  int32_t read(void* buffer, int32_t itemSize, int32_t itemCount) override;
  bool isEndOfFile() override;
  int32_t deleteFile(const char* relativePath) override;
  int32_t createFolder(const char* relativeParent, const char* folderName) override;
  int32_t deleteFolder(const char* relativePath) override;
  int32_t rename(const char* relativeFolder, const char* oldName, const char* newName) override;
  int32_t reservedOperation() override { return fileio::kOk; }
  int32_t moveFolder(const char*, const char*) override { return fileio::kOk; }
  int32_t skipLine(int32_t maximumLength, char* buffer) override;
  int32_t readIntLine(int32_t* out) override;
  int32_t readFloat(float* out) override;
  int32_t readIntLine2(int32_t* out) override { return readIntLine(out); }
  int32_t readToken(char* buffer, std::size_t capacity) override;
  using CCPFileIO::readToken;
  int32_t getPosition(int32_t* out) override;
  int32_t setPosition(int64_t position) override;
  int32_t getState() override { return state; }
  int32_t flush() override;
  int32_t countFiles(const char* relativeFolder) override;
  int32_t countFolders(const char* relativeFolder) override;
  int32_t listFiles(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) override;
  int32_t listFolders(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) override;
  int32_t listEntries(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) override;
  int32_t getDataFolder(std::string& out) override;

  // Opens a file the file system or a chooser handed us, without re-reading
  // its path as text.
  int32_t openFile(const juce::File& file, const char* mode);
  // Reads from a stream instead of a file (bytes in memory, say), through
  // the same buffering and text reading as a file. Null fails.
  int32_t openStream(std::unique_ptr<juce::InputStream> input);

  // The text of the line skipLine() passed over last.
  const std::string& lastSkippedLine() const { return lastLine; }

 private:
  std::string dataFolder() const;
  std::optional<juce::File> resolve(const char* relativePath, PathReach reach) const;
  int32_t countChildren(const char* relativeFolder, int types);
  int32_t listChildren(const char* relativeFolder, int types, int32_t capacity, FileNameBuffer* names);
  int32_t finishWriting();

  std::unique_ptr<ReplacingFileWriter> writeStream;
  std::unique_ptr<juce::BufferedInputStream> readStream;
  bool openedForWrite = false;
  int32_t state = fileio::kStateClosed;
  std::string lastLine;
};

}  // namespace lumo::presets
