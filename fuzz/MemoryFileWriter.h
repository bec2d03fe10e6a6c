#pragma once
// A read-only file object over bytes in memory, so the fuzz target feeds the
// bank-file reader without touching the disk. Everything but reading fails.

#include <algorithm>
#include <cstring>
#include <vector>

#include "presets/CCPFileIO.h"

namespace lumo::fuzz {

class MemoryFileIO : public presets::CCPFileIO {
 public:
  MemoryFileIO(const uint8_t* data, std::size_t size) : CCPFileIO(nullptr), bytes_(data, data + size) {}

  int32_t read(void* buffer, int32_t itemSize, int32_t itemCount) override {
    if (buffer == nullptr) return presets::fileio::kNoReadStream;
    if (itemSize < 0 || itemCount < 0) return presets::fileio::kFailed;
    const std::size_t total = std::size_t(itemSize) * std::size_t(itemCount);
    const std::size_t available = bytes_.size() - position_;
    const std::size_t count = std::min(total, available);
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count < total ? presets::fileio::kEndOfData : itemCount;
  }
  bool isEndOfFile() override { return position_ >= bytes_.size(); }
  int32_t getState() override { return presets::fileio::kStateOpen; }

  int32_t openWithImportDialog(void*, const char*, const char*) override { return fail(); }
  int32_t openWithExportDialog(const char*, const char*) override { return fail(); }
  int32_t openInDataFolder(const char*, const char*) override { return fail(); }
  int32_t open(const char*, const char*) override { return fail(); }
  int32_t close() override { return 0; }
  int32_t write(const void*, int32_t, int32_t) override { return fail(); }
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
  static int32_t fail() { return presets::fileio::kFailed; }
  std::vector<uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace lumo::fuzz
