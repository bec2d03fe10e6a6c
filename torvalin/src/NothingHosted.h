#pragma once
// Why an instance hosts no plug-in, told where a user sees it: the wrapper's
// log (category "fakehost", level error) and the host's standard error,
// which the log never takes over. An instance without a plug-in stays
// silent and shows only "Master Bypass": without a word a user would take
// it for a working instrument.

#include <string>
#include <vector>

namespace torvalin {

// The plug-in file is in none of the folders searched. `ignored`: entries
// of the path variable `variable` that were not absolute folders.
std::string NotFoundReason(const std::string& file, const std::vector<std::string>& searched, const char* variable,
                           const std::vector<std::string>& ignored);

// Main thread: logs and prints "<wrapper file>: no plug-in to host ... <why>".
void ReportNothingHosted(const std::string& why);

}  // namespace torvalin
