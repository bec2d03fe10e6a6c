/*
 * Builds and delivers the message for an instance that has no plug-in. NotFoundReason words why
 * the file was not found, and ReportNothingHosted sends the message both to the log and to
 * standard error, prefixed with the wrapper's file name.
 */
#include "torvalin/src/NothingHosted.h"

#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/PathHelpers.h"

#include <cstdio>

namespace torvalin {

namespace {

std::string Listed(const std::vector<std::string>& items, bool quoted) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ", ";
    // The items a and b give "a", "b" when quoted and a, b when not.
    text += quoted ? "\"" + item + "\"" : item;
  }
  return text;
}

// A relative entry as the absolute folder it was meant to be, in the shell's words.
std::string InFull(const std::string& entry) {
  // "~/vst" becomes "$HOME/vst", and "plugins" becomes "$PWD/plugins".
  if (entry == "~" || entry.compare(0, 2, "~/") == 0) return "$HOME" + entry.substr(1);
  return "$PWD/" + entry;
}

}  // namespace

std::string NotFoundReason(const std::string& file, const std::vector<std::string>& searched, const char* variable,
                           const std::vector<std::string>& ignored) {
  std::string why = "\"" + file + "\" is in none of the folders searched: " + Listed(searched, false) + ".";
  // Only the first ignored entry is shown in full as the example.
  if (!ignored.empty())
    why += std::string(" Ignored in ") + variable + ": " + Listed(ignored, true) +
           ", not absolute: the wrapper never searches folders relative to the current directory; write them "
           "in full (for example \"" + InFull(ignored.front()) + "\").";
  return why;
}

void ReportNothingHosted(const std::string& why) {
  const std::string message = "no plug-in to host; this instance stays silent. " + why;
  LogError("fakehost", message);
  std::string module = Corvane::GetFileName(Corvane::GetModulePath());
  if (module.empty()) module = "torvalin";
  std::fprintf(stderr, "%s: %s\n", module.c_str(), message.c_str());
  // Flushed so the line appears at once, even if the host buffers its error stream.
  std::fflush(stderr);
}

}  // namespace torvalin
