/*
 * Finds and creates the folder where the wrapper keeps its data. GetDataRoot prefers
 * LUMO_DATA_DIR, made absolute against the working directory. Otherwise it uses XDG_DATA_HOME or
 * the home's .local/share, followed by the maker and product names. GetHomeFolder takes the home
 * from HOME or the password database, and CreateDataRoot makes every missing folder along the
 * path.
 */
#include "torvalin/src/resources/DataRoot.h"

#include "torvalin/src/resources/ProductConstants.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace Corvane {

namespace {

constexpr const char* kDataFolderVariable = "LUMO_DATA_DIR";

}  // namespace

std::string GetHomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  // Used when neither HOME nor the password database gives a home folder.
  return "/";
}

namespace {

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string GetDataRoot() {
  if (const char* folder = std::getenv(kDataFolderVariable); folder != nullptr && *folder != '\0') {
    std::string path = folder;
    if (path.front() != '/') {
      char cwd[PATH_MAX];
      // If getcwd fails, the relative path is kept as given.
      if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    return WithoutTrailingSeparators(path);
  }
  std::string shared;
  // A relative XDG_DATA_HOME is ignored in favour of the home folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    shared = WithoutTrailingSeparators(xdg);
  else
    shared = WithoutTrailingSeparators(GetHomeFolder()) + "/.local/share";
  return shared + "/" + kMakerName + "/" + kProductName;
}

bool CreateDataRoot(const std::string& root) {
  if (root.empty() || root.front() != '/') return false;
  // Each prefix is made in turn, so "/a/b" gives "/a" and then "/a/b"; on the last pass at is npos
  // and substr takes the whole path.
  for (std::size_t at = root.find('/', 1);; at = root.find('/', at + 1)) {
    const std::string part = root.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  struct stat info {};
  // Success requires the final path to be a folder; stat follows links, so a link to a folder
  // passes.
  return ::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace Corvane
