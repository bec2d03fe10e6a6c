#include "presets/ReplacingFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "presets/DiskFull.h"

namespace lumo::presets {
namespace {

// Bytes gathered before they are handed to the file.
constexpr std::size_t kBufferSize = std::size_t(1) << 16;
// A temporary's name: "." + the target's name + this + a hexadecimal tag.
constexpr const char* kWritingMark = ".writing-";

// A hidden sibling name no other writer of this or another process uses.
juce::File temporarySiblingOf(const juce::File& target) {
  static std::atomic<uint64_t> counter{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint64_t tag = counter.fetch_add(0x9E3779B97F4A7C15ull) ^ uint64_t(juce::Time::getHighResolutionTicks());
    const juce::File candidate = target.getSiblingFile(
        "." + target.getFileName() + kWritingMark + juce::String::toHexString(static_cast<juce::int64>(tag)));
    if (!candidate.exists()) return candidate;
  }
  return {};
}

// Whether a file name is one temporarySiblingOf gives.
bool isTemporaryName(const std::string& name) {
  const std::size_t mark = name.rfind(kWritingMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return false;
  const std::string tag = name.substr(mark + std::strlen(kWritingMark));
  return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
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

// The folder naming the process's descriptors, through which an unnamed
// file is given a name.
constexpr const char* kDescriptorFolder = "/proc/self/fd";
std::string descriptorPath(int descriptor) { return std::string(kDescriptorFolder) + "/" + std::to_string(descriptor); }

}  // namespace

ReplacingFileWriter::~ReplacingFileWriter() { abandon(); }

bool ReplacingFileWriter::open(const juce::File& target, LineEndings endings) {
  abandon();
  if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory() ||
      isReadOnlyFile(target))
    return false;
  lackedSpace_ = false;
  failed_ = false;
  position_ = 0;
  buffer_.clear();
  const std::string folder = target.getParentDirectory().getFullPathName().toStdString();

  // Unnamed where the file system can, and the name can be given at the
  // commit; otherwise under its hidden name.
  int descriptor = -1;
  if (::access(kDescriptorFolder, F_OK) == 0)
    descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  named_ = descriptor < 0;
  if (named_) {
    const juce::File temporary = temporarySiblingOf(target);
    if (temporary == juce::File()) return false;
    errno = 0;
    descriptor = ::open(temporary.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      noteFailure();
      return false;
    }
    temporary_ = temporary;
  }
  // Locked while this writer lives: one found unlocked was left behind.
  (void)::flock(descriptor, LOCK_EX | LOCK_NB);  // without locks it is only never removed by another
  descriptor_ = descriptor;
  target_ = target;
  endings_ = endings;
  return true;
}

void ReplacingFileWriter::noteFailure() {
  lackedSpace_ = meansDiskFull(errno);
  failed_ = true;
}

bool ReplacingFileWriter::drain() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    errno = 0;
    const ssize_t wrote = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      noteFailure();
      buffer_.clear();
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return true;
}

bool ReplacingFileWriter::writeRaw(const char* bytes, std::size_t count) {
  buffer_.append(bytes, count);
  position_ += static_cast<int64_t>(count);
  return buffer_.size() < kBufferSize || drain();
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
  if (!isOpen() || failed_) return false;
  return drain();
}

bool ReplacingFileWriter::nameTemporary() {
  const juce::File temporary = temporarySiblingOf(target_);
  errno = 0;
  if (temporary == juce::File() || ::linkat(AT_FDCWD, descriptorPath(descriptor_).c_str(), AT_FDCWD,
                                            temporary.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0) {
    noteFailure();
    return false;
  }
  temporary_ = temporary;
  named_ = true;
  return true;
}

void ReplacingFileWriter::closeDescriptor() {
  if (descriptor_ >= 0) {
    errno = 0;
    if (::close(descriptor_) != 0 && !failed_) noteFailure();
  }
  descriptor_ = -1;
}

bool ReplacingFileWriter::commit() {
  if (!isOpen()) return false;
  if (!failed_) drain();
  if (!failed_) {
    // The new file keeps the access rights of the one it replaces.
    struct stat replaced {};
    if (::stat(target_.getFullPathName().toRawUTF8(), &replaced) == 0 && S_ISREG(replaced.st_mode))
      (void)::fchmod(descriptor_, replaced.st_mode & 07777);
  }
  if (!failed_ && !named_) nameTemporary();
  // Closed before the move: a failure the close reports keeps the target.
  closeDescriptor();

  bool stored = false;
  if (!failed_) {
    // rename() replaces an existing target in one step: there is no moment
    // without either the old or the new file.
    errno = 0;
    stored = std::rename(temporary_.getFullPathName().toRawUTF8(), target_.getFullPathName().toRawUTF8()) == 0;
    if (!stored) noteFailure();
  }
  if (!stored && named_) temporary_.deleteFile();
  buffer_.clear();
  named_ = false;
  temporary_ = juce::File();
  target_ = juce::File();
  return stored;
}

void ReplacingFileWriter::abandon() {
  if (!isOpen()) return;
  const bool wasFailed = failed_;
  closeDescriptor();
  failed_ = wasFailed;  // an abandoned write reports what it met before, not the close
  // An unnamed temporary goes with its descriptor.
  if (named_) temporary_.deleteFile();
  buffer_.clear();
  named_ = false;
  temporary_ = juce::File();
  target_ = juce::File();
}

void ReplacingFileWriter::removeLeftBehindIn(const juce::File& folder) {
  for (const juce::File& file : folder.findChildFiles(juce::File::findFiles, false, ".*")) {
    if (!isTemporaryName(file.getFileName().toStdString())) continue;
    const std::string path = file.getFullPathName().toStdString();
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (opened < 0) continue;
    struct stat status {};
    // Its writer's lock is gone with it: nobody writes it any more.
    if (::fstat(opened, &status) == 0 && S_ISREG(status.st_mode) && ::flock(opened, LOCK_EX | LOCK_NB) == 0)
      (void)::unlink(path.c_str());
    ::close(opened);
  }
}

}  // namespace lumo::presets
