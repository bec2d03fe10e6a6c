#include "presets/ReplacingFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <unistd.h>

#include "presets/DiskFull.h"

namespace lumo::presets {
namespace {

// A hidden sibling name no other writer of this or another process uses.
juce::File temporarySiblingOf(const juce::File& target) {
  static std::atomic<uint64_t> counter{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint64_t tag = counter.fetch_add(0x9E3779B97F4A7C15ull) ^ uint64_t(juce::Time::getHighResolutionTicks());
    const juce::File candidate = target.getSiblingFile(
        "." + target.getFileName() + ".writing-" + juce::String::toHexString(static_cast<juce::int64>(tag)));
    if (!candidate.exists()) return candidate;
  }
  return {};
}

// A file the user made read-only is not replaced: the permission bits say so
// even to a process that could write it anyway (root).
bool isReadOnlyFile(const juce::File& target) {
  const std::string path = target.getFullPathName().toStdString();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return false;
  const auto writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                        std::filesystem::perms::others_write;
  return (status.permissions() & writable) == std::filesystem::perms::none || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

ReplacingFileWriter::~ReplacingFileWriter() { abandon(); }

bool ReplacingFileWriter::open(const juce::File& target, LineEndings endings) {
  abandon();
  if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory() ||
      isReadOnlyFile(target))
    return false;
  lackedSpace_ = false;
  const juce::File temporary = temporarySiblingOf(target);
  if (temporary == juce::File()) return false;

  errno = 0;
  stream_.open(temporary.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
  if (!stream_.is_open() || !stream_.good()) {
    noteFailure();
    stream_ = std::ofstream();
    temporary.deleteFile();
    return false;
  }
  target_ = target;
  temporary_ = temporary;
  endings_ = endings;
  failed_ = false;
  position_ = 0;
  return true;
}

void ReplacingFileWriter::noteFailure() {
  lackedSpace_ = meansDiskFull(errno);
  failed_ = true;
}

bool ReplacingFileWriter::writeRaw(const char* bytes, std::size_t count) {
  errno = 0;
  stream_.write(bytes, static_cast<std::streamsize>(count));
  if (!stream_.good()) noteFailure();
  else position_ += static_cast<int64_t>(count);
  return !failed_;
}

bool ReplacingFileWriter::write(const void* bytes, std::size_t count) {
  if (!isOpen() || failed_) return false;
  const char* data = static_cast<const char*>(bytes);
  if (endings_ == LineEndings::AsWritten) return writeRaw(data, count);

  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (data[i] != '\n') continue;
    if (!writeRaw(data + start, i - start) || !writeRaw("\r\n", 2)) return false;
    start = i + 1;
  }
  return writeRaw(data + start, count - start);
}

bool ReplacingFileWriter::flush() {
  if (!isOpen()) return false;
  if (failed_) return false;
  errno = 0;
  stream_.flush();
  if (!stream_.good()) noteFailure();
  return !failed_;
}

bool ReplacingFileWriter::commit() {
  if (!isOpen()) return false;
  if (!failed_) {
    errno = 0;
    stream_.flush();
    if (!stream_.good()) noteFailure();
  }
  if (!failed_) {
    errno = 0;
    stream_.close();
    if (stream_.fail()) noteFailure();
  } else {
    stream_.close();
  }

  bool stored = false;
  if (!failed_) {
    // The new file keeps the access rights of the one it replaces.
    std::error_code error;
    const auto targetPath = std::filesystem::path(target_.getFullPathName().toStdString());
    const auto status = std::filesystem::status(targetPath, error);
    if (!error && std::filesystem::is_regular_file(status))
      std::filesystem::permissions(temporary_.getFullPathName().toStdString(), status.permissions(), error);
    // rename() replaces an existing target in one step: there is no moment
    // without either the old or the new file.
    errno = 0;
    stored = std::rename(temporary_.getFullPathName().toRawUTF8(),
                         target_.getFullPathName().toRawUTF8()) == 0;
    if (!stored) noteFailure();
  }
  if (!stored) temporary_.deleteFile();
  stream_ = std::ofstream();
  temporary_ = juce::File();
  target_ = juce::File();
  return stored;
}

void ReplacingFileWriter::abandon() {
  if (!isOpen()) return;
  stream_.close();
  stream_ = std::ofstream();
  temporary_.deleteFile();
  temporary_ = juce::File();
  target_ = juce::File();
}

}  // namespace lumo::presets
