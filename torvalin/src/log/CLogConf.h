#pragma once
// "log.conf": which categories are logged from which level on, and where the
// log goes. One setting per line, two words separated by spaces or tabs:
//   OutputFile <name or path>   the log file (see LogOutputFile.h)
//   DebugAllFlag <number>       above 0: categories on later lines log everything
//   <category> <level name>     e.g. "fakehost info"
// Lines that are empty or start with "//" are skipped; others are ignored
// with a notice. The first line for a category counts.

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CLogConfig {
  std::map<std::string, int, std::less<>> levels;
  std::string outputFile;  // as written in the file; "" when none
};

// Lines longer than this are not part of the format and are ignored.
constexpr std::size_t kLogConfMaxLineLength = 255;
// Only this much of a "log.conf" is read.
constexpr std::size_t kLogConfMaxFileSize = 64 * 1024;

// The level of a name; unknown names (digits too) give error, with a notice.
int LogLevelFromName(std::string_view name, std::vector<std::string>& notices);

// Parses the file's text. Every notice the parser writes is appended, one
// line each, without the newline.
CLogConfig ParseLogConf(std::string_view text, std::vector<std::string>& notices);
