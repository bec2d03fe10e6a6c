/*
 * Parses log.conf text line by line. Each line loses its carriage returns, is screened for length,
 * blanks and comments, and must split into exactly two words. It then sets the output file, sets
 * the debug-all flag, or records a category level. Notices for accepted and rejected lines are
 * appended as parsing goes, and LogLevelFromName adds one for an unknown level name.
 */
#include "torvalin/src/log/CLogConf.h"

#include "torvalin/src/log/LogLevels.h"
#include "torvalin/src/resources/PathHelpers.h"

#include <cstdlib>
#include <cstring>

namespace {

std::string LeftAdjusted(const std::string& text, std::size_t width) {
  // Longer text comes back whole; for width 12, "fakehost" (8 characters) gets 4 spaces added.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// An empty line counts as blank too, because find_first_not_of then finds nothing.
bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

int LogLevelFromName(std::string_view name, std::vector<std::string>& notices) {
  // Matching is exact and case-sensitive, so "Info" falls back to kLogError.
  for (int level = 0; level < kLogLevelCount; ++level)
    if (kLogLevelNames[level] == name) return level;
  notices.push_back("Log level " + std::string(name) + " not existing.");
  return kLogError;
}

CLogConfig ParseLogConf(std::string_view text, std::vector<std::string>& notices) {
  CLogConfig config;
  long debugAll = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // A last line without a newline ends at text.size(); start then passes the end and the loop
    // stops.
    start = end + 1;

    std::string cleaned;
    for (char c : line)
      if (c != '\r' && c != '\n') cleaned += c;
    // The length is measured after carriage returns are removed, so a 255-character line with a
    // CRLF ending is still read.
    if (cleaned.size() > kLogConfMaxLineLength) {
      notices.push_back("## WARNING : this line is ignored as not well-formed " +
                        cleaned.substr(0, kLogConfMaxLineLength) + "...");
      continue;
    }
    // Only "//" in the first two characters marks a comment.
    if (IsBlank(cleaned) || cleaned.compare(0, 2, "//") == 0) continue;

    std::vector<std::string> tokens;
    Corvane::SplitString(cleaned, "\t ", tokens);
    if (tokens.size() != 2) {
      notices.push_back("## WARNING : this line is ignored as not well-formed " + cleaned);
      continue;
    }
    const std::string& key = tokens[0];
    const std::string& value = tokens[1];
    if (key == "OutputFile") {
      notices.push_back("## OutputFile : " + value);
      config.outputFile = value;
    } else if (key == "DebugAllFlag") {
      notices.push_back("## DebugAllFlag : " + value);
      // A value that is not a number parses as 0, which leaves the flag off.
      debugAll = std::strtol(value.c_str(), nullptr, 10);
    } else {
      notices.push_back("## Category : " + LeftAdjusted(key, 12) + " level : " + value);
      // The flag is read as each category line is reached, so it affects only the lines below it;
      // while it is set, the level name is not looked up at all.
      const int level = debugAll > 0 ? kLogDebug : LogLevelFromName(value, notices);
      config.levels.emplace(key, level);  // an earlier line for the category counts
    }
  }
  return config;
}
