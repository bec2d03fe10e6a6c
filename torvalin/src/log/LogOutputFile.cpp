/*
 * Turns an OutputFile value into a path under <data root>/logs and opens it. ResolveLogFilePath
 * works on text alone: it normalizes the path lexically and checks that it lies inside the log
 * folder. OpenLogFile repeats that check on the real folder, with symbolic links resolved. It
 * opens without following a final link and requires a single-link regular file that is empty or
 * starts with the header. Only then does it empty the file and write the header.
 */
#include "torvalin/src/log/LogOutputFile.h"

#include "torvalin/src/resources/PathHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool IsInside(const std::string& root, const std::string& path) {
  // The path must continue past root with "/" and at least one more character, so "/d/logs" itself
  // and "/d/logsx/a" are both outside "/d/logs".
  return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string Normal(const std::string& path) {
  // lexically_normal folds "." and ".." without touching the disk, so "/d/logs/../prefs" becomes
  // "/d/prefs"; a lone "/" is kept.
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string RealFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  // realpath resolves every symbolic link and fails for a missing folder, which gives "".
  return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// A control character (a zero byte above all) would cut the path that the
// system sees short of the one checked here.
bool HasControlCharacters(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string LogFolderOf(const std::string& root) { return root + "/" + std::string(kLogFolderName); }

// The log folder of the (real) data root, made when missing; "" unless it
// is a folder of its own there, not a symbolic link to one elsewhere.
std::string MakeLogFolder(const std::string& realRoot) {
  const std::string folder = LogFolderOf(realRoot);
  // An existing entry is accepted here only so that lstat, which does not follow links, can check
  // it below.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return folder;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StartsWithHeader(int fd) {
  // pread reads from offset 0 without moving the file position; a file shorter than the header
  // compares unequal.
  char start[kLogFileHeader.size()];
  std::size_t total = 0;
  while (total < sizeof start) {
    const ssize_t got = ::pread(fd, start + total, sizeof start - total, static_cast<off_t>(total));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return std::string_view(start, total) == kLogFileHeader;
}

// Opens target for writing without following a final link and without
// blocking on a FIFO; a FIFO or device is never opened at all.
int OpenTarget(const std::string& target, bool fresh) {
  if (!fresh) {
    struct stat info {};
    // Only a reused name is checked here; for a fresh one, O_EXCL makes open fail on any existing
    // entry.
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      errno = EINVAL;
      return -1;
    }
  }
  // O_NOFOLLOW makes open fail with ELOOP on a final symbolic link.
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (fresh ? O_EXCL : 0);
  return ::open(target.c_str(), flags, 0644);
}

}  // namespace

std::string ResolveLogFilePath(const std::string& dataRoot, const std::string& value, const std::string& timeStamp,
                               std::string& why) {
  // Only an absolute data root is accepted, since the log folder and relative values are built
  // from it.
  if (dataRoot.empty() || dataRoot.front() != '/') {
    why = "no data root";
    return {};
  }
  const std::string logFolder = LogFolderOf(Normal(dataRoot));
  // Backslashes count as separators, so "sub\a.log" is a path, not a bare name.
  const std::string written = Corvane::ReplaceAll(value, "\\", "/");
  if (written.empty()) {
    why = "no output file";
    return {};
  }
  if (HasControlCharacters(written)) {
    why = "control characters in the name";
    return {};
  }
  // A bare name always lands in the log folder with the stamp appended: "trace" with stamp S gives
  // <root>/logs/trace_S.
  if (written.find('/') == std::string::npos) return logFolder + "/" + written + "_" + timeStamp;

  if (written.back() == '/') {
    why = "not a file name: " + value;
    return {};
  }
  // A relative value is joined to the data root before normalizing, so "logs/a.log" is accepted
  // and "logs/../x" is refused.
  const std::string path = Normal(written.front() == '/' ? written : Normal(dataRoot) + "/" + written);
  if (!IsInside(logFolder, path)) {
    why = "outside the log folder " + logFolder + ": " + value;
    return {};
  }
  return path;
}

int OpenLogFile(const std::string& dataRoot, std::string& path, bool fresh, std::string& why) {
  const std::string root = RealFolder(dataRoot);
  const std::string logFolder = root.empty() ? std::string() : MakeLogFolder(root);
  if (logFolder.empty()) {
    why = "no log folder";
    return -1;
  }
  // The real folder is checked again, so a symbolic link inside logs that points elsewhere
  // resolves outside and is refused.
  const std::string folder = RealFolder(Corvane::GetDirectoryPath(path));
  if (folder.empty()) {
    why = "folder missing";
    return -1;
  }
  if (folder != logFolder && !IsInside(logFolder, folder)) {
    why = "folder resolves outside the log folder";
    return -1;
  }
  std::string target = folder + "/" + Corvane::GetFileName(path);
  int fd = OpenTarget(target, fresh);
  // Only a fresh name that already exists gets the process id appended, with a single retry.
  if (fd < 0 && fresh && errno == EEXIST) {
    target += "-" + std::to_string(::getpid());
    fd = OpenTarget(target, fresh);
  }
  if (fd < 0) {
    why = errno == ELOOP || errno == EINVAL ? "not a regular file" : "cannot open";
    return -1;
  }
  struct stat info {};
  // fstat examines the file actually opened rather than the name; a link count above 1 means
  // another name shares the same data.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    ::close(fd);
    why = "not a regular file of its own";
    return -1;
  }
  // An empty file, new or existing, is accepted; any content must start with the header.
  if (info.st_size > 0 && !StartsWithHeader(fd)) {
    ::close(fd);
    why = "not a log file";
    return -1;
  }
  // Writes block normally from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The file is emptied only after every check, and the header goes in first so that a later run
  // can reuse the file.
  if (::ftruncate(fd, 0) != 0 || !WriteAll(fd, kLogFileHeader)) {
    ::close(fd);
    why = "cannot write";
    return -1;
  }
  // The final name can differ from the input when the folder had links or the pid was added.
  path = target;
  return fd;
}
