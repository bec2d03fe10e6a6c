/*
 * Collects written bytes in a vector that bytes() returns. Each write appends itemSize × itemCount
 * bytes. Opening, reading, positioning, listing and folder calls return kFailed. close, flush and
 * reservedOperation return 0. The object always reports itself open and at end of file, so a
 * writer can use it without opening it, and a reader finds no data.
 */
#pragma once
// A file object that keeps what is written to it in memory, so the fuzz
// targets and the seed writer catch what the writers write without touching
// the disk. Everything but writing fails.

#include <cstdint>
#include <vector>

#include "presets/CCPFileIO.h"

namespace lumo::fuzz {

class MemoryFileWriter : public presets::CCPFileIO {
 public:
  MemoryFileWriter() : CCPFileIO(nullptr) {}

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // A reader stops at once, since no bytes are ever readable.
  bool isEndOfFile() override { return true; }
  // Reports open without any open call, so writers start writing immediately.
  int32_t getState() override { return presets::fileio::kStateOpen; }

  int32_t openWithImportDialog(void*, const char*, const char*) override { return fail(); }
  int32_t openWithExportDialog(const char*, const char*) override { return fail(); }
  int32_t openInDataFolder(const char*, const char*) override { return fail(); }
  int32_t open(const char*, const char*) override { return fail(); }
  // Succeeds, so a writer's finishing step reports no error; the bytes stay available.
  int32_t close() override { return 0; }
  int32_t read(void*, int32_t, int32_t) override { return fail(); }
  int32_t write(const void* data, int32_t itemSize, int32_t itemCount) override {
    // Negative sizes fail. A zero size or count appends nothing and still returns kOk.
    if (data == nullptr || itemSize < 0 || itemCount < 0) return fail();
    const auto* first = static_cast<const uint8_t*>(data);
    // The byte count is multiplied in std::size_t, not in the int32_t arguments.
    bytes_.insert(bytes_.end(), first, first + std::size_t(itemSize) * std::size_t(itemCount));
    return presets::fileio::kOk;
  }
  int32_t deleteFile(const char*) override { return fail(); }
  int32_t createFolder(const char*, const char*) override { return fail(); }
  int32_t deleteFolder(const char*) override { return fail(); }
  int32_t rename(const char*, const char*, const char*) override { return fail(); }
  int32_t reservedOperation() override { return 0; }
  int32_t moveFolder(const char*, const char*) override { return fail(); }
  int32_t skipLine(int32_t, char*) override { return fail(); }
  int32_t readIntLine(int32_t*) override { return fail(); }
  int32_t readFloat(float*) override { return fail(); }
  int32_t readIntLine2(int32_t*) override { return fail(); }
  int32_t readToken(char*, std::size_t) override { return fail(); }
  using CCPFileIO::readToken;
  int32_t getPosition(int32_t*) override { return fail(); }
  int32_t setPosition(int64_t) override { return fail(); }
  int32_t flush() override { return 0; }
  int32_t countFiles(const char*) override { return fail(); }
  int32_t countFolders(const char*) override { return fail(); }
  int32_t listFiles(const char*, int32_t, presets::FileNameBuffer*) override { return fail(); }
  int32_t listFolders(const char*, int32_t, presets::FileNameBuffer*) override { return fail(); }
  int32_t listEntries(const char*, int32_t, presets::FileNameBuffer*) override { return fail(); }
  int32_t getDataFolder(std::string&) override { return fail(); }

 private:
  // Every unsupported operation returns this same code.
  static int32_t fail() { return presets::fileio::kFailed; }
  std::vector<uint8_t> bytes_;
};

}  // namespace lumo::fuzz
