/*
 * Turns paths and epoch seconds into the strings the wrapper logs, searches with and names files
 * with. Path answers accept "/" or "\" as input and return "/". FileTimeStamp is built from
 * TimeToString's text through SplitString and ReplaceAll, so those two must keep the same field
 * layout.
 */
#include "torvalin/src/resources/PathHelpers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Corvane {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::tm LocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

}  // namespace

std::string GetModulePath() {
  Dl_info info{};
  // Asking for the object that holds this very function names the wrapper's shared object rather
  // than the host executable. A zero from dladdr, or no file name, gives "".
  if (::dladdr(reinterpret_cast<void*>(&GetModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  // Symbolic links are resolved when possible; otherwise the name as the loader reported it is
  // returned.
  if (::realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return info.dli_fname;
}

std::string GetPathSeparator() { return "/"; }

std::string GetDirectoryPath(const std::string& path) {
  std::string p = path;
  while (!p.empty() && IsSeparator(p.back())) p.pop_back();
  // Trailing separators go first, so "/a/b/" becomes "/a/b" and the answer is "/a", not "/a/b".
  p = ReplaceAll(p, "\\", "/");
  const std::size_t last = p.find_last_of('/');
  return last == std::string::npos ? std::string() : p.substr(0, last);
}

std::string GetFileName(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t separator = path.find_last_of("/\\");
  // A dot before the last separator lies in a folder name: "v1.2/lib" stays whole, while
  // "lib/x.so" gives "lib/x".
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path;
  return path.substr(0, dot);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& by) {
  if (what.empty()) return text;
  // Resuming after the inserted text stops a replacement that contains the searched text from
  // being replaced again: "a" by "aa" in "a" gives "aa", not a loop.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

void SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens) {
  // Runs of delimiters collapse, so no empty token is ever appended. Tokens are added to whatever
  // the vector already holds.
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const std::size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
  }
}

std::string TimeToString(std::int64_t secondsSince1970) {
  const std::tm t = LocalTime(secondsSince1970);
  char text[100];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", kWeekdays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return text;
}

std::string FileTimeStamp(std::int64_t secondsSince1970) {
  // Rearranged from the date text: year, month, day, then the time with dashes.
  const std::string date = TimeToString(secondsSince1970);
  std::vector<std::string> fields;
  SplitString(date, " \n", fields);
  // Example: "Sat Dec 12 16:56:23 2026\n" splits into five fields and gives
  // "2026_Dec_12_16-56-23"; any other field count yields "".
  if (fields.size() != 5) return {};
  return fields[4] + "_" + fields[1] + "_" + fields[2] + "_" + ReplaceAll(fields[3], ":", "-");
}

bool IsReadableRegularFile(const std::string& path) {
  if (path.empty()) return false;
  // Non-blocking: a FIFO must not hang the caller; only regular files count.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // The type is read from the descriptor just opened, so the answer concerns the file actually
  // opened, not a path that could change between two lookups.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace Corvane
