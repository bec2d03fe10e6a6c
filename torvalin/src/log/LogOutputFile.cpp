#include "torvalin/src/log/LogOutputFile.h"

#include "torvalin/src/resources/PathHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool IsInside(const std::string& root, const std::string& path) {
  return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string Normal(const std::string& path) {
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string RealFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

std::string ResolveLogFilePath(const std::string& dataRoot, const std::string& value, const std::string& timeStamp,
                               std::string& why) {
  if (dataRoot.empty() || dataRoot.front() != '/') {
    why = "no data root";
    return {};
  }
  const std::string root = Normal(dataRoot);
  const std::string written = Corvane::ReplaceAll(value, "\\", "/");
  if (written.empty()) {
    why = "no output file";
    return {};
  }
  if (written.find('/') == std::string::npos) return root + "/" + written + "_" + timeStamp;

  if (written.back() == '/') {
    why = "not a file name: " + value;
    return {};
  }
  const std::string path = Normal(written.front() == '/' ? written : root + "/" + written);
  if (!IsInside(root, path)) {
    why = "outside the data root " + root + ": " + value;
    return {};
  }
  return path;
}

int OpenLogFile(const std::string& dataRoot, const std::string& path, std::string& why) {
  const std::string root = RealFolder(dataRoot);
  const std::string folder = RealFolder(Corvane::GetDirectoryPath(path));
  if (root.empty() || folder.empty()) {
    why = "folder missing";
    return -1;
  }
  if (folder != root && !IsInside(root, folder)) {
    why = "folder resolves outside the data root";
    return -1;
  }
  const std::string target = folder + "/" + Corvane::GetFileName(path);
  // Created when missing; an existing file is emptied only once it is known
  // to be a regular file (never through a symbolic link).
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot open";
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    why = "not a regular file";
    return -1;
  }
  // Writes block normally from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
