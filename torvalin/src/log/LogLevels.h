#pragma once
// Log levels, from the most detailed to the most severe. The names are the
// ones printed in every line and written in "log.conf".

#include <string_view>

enum CLogLevel : int {
  kLogDebug = 0,
  kLogInfo = 1,
  kLogNotice = 2,
  kLogWarning = 3,
  kLogError = 4,
  kLogExcept = 5,
  kLogAssert = 6,
};

constexpr int kLogLevelCount = 7;
constexpr std::string_view kLogLevelNames[kLogLevelCount] = {"debug", "info",   "notice", "warning",
                                                             "error", "except", "assert"};
