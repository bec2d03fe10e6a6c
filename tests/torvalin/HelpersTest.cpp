// The wrapper's small helpers: path parts, time stamps, the data root and
// plug-in folders of the environment, vendor-version texts and MIDI lengths.

#include "tests/torvalin/support/TestFolders.h"
#include "torvalin/src/resources/DataRoot.h"
#include "torvalin/src/resources/PathHelpers.h"
#include "torvalin/src/resources/Resources.h"
#include "torvalin/src/vst2/Vst2Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace torvalin_test;

// Each case gives a path and what the three helpers return for it: backslashes and slashes both
// split, the directory comes back with forward slashes, and RemoveExtension keeps the separators
// as written, so "C:\\a\\b\\file.dll" gives "C:/a/b", "file.dll" and "C:\\a\\b\\file".
TEST(PathHelpers, SplitPathsWrittenWithEitherSeparator) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
    const char* withoutExtension;
  };
  // The edge cases: a trailing separator leaves an empty file name and moves the directory up one
  // level ("C:/a/b/" gives "C:/a"). A dot in a folder name is no extension, and only the last
  // extension goes ("file.tar.gz" gives "file.tar"). "///" and "" give empty parts.
  const Case cases[] = {
      {"C:/a/b/", "C:/a", "", "C:/a/b/"},
      {"C:\\a\\b\\file.dll", "C:/a/b", "file.dll", "C:\\a\\b\\file"},
      {"/usr/lib/vst/Lumo V2.so", "/usr/lib/vst", "Lumo V2.so", "/usr/lib/vst/Lumo V2"},
      {"file.tar.gz", "", "file.tar.gz", "file.tar"},
      {"C:\\a.b\\file", "C:/a.b", "file", "C:\\a.b\\file"},
      {"///", "", "", "///"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Corvane::GetDirectoryPath(c.path), c.directory);
    EXPECT_EQ(Corvane::GetFileName(c.path), c.file);
    EXPECT_EQ(Corvane::RemoveExtension(c.path), c.withoutExtension);
  }
  // Each of the two backslashes becomes two, four in all; if the inserted text were searched
  // again, the replacement would never end.
  EXPECT_EQ(Corvane::ReplaceAll("a\\b\\c", "\\", "\\\\"), "a\\\\b\\\\c") << "inserted text is not scanned again";
  std::vector<std::string> tokens;
  // Each character of the second argument is a separator, and runs of them, leading or trailing,
  // give no empty tokens.
  Corvane::SplitString("\t key  value \t", " \t", tokens);
  EXPECT_EQ(tokens, (std::vector<std::string>{"key", "value"}));
}

TEST(PathHelpers, TimeTextsInLocalTime) {
  // TZ is saved, and whether it was set at all is kept in the pointer, so the end of the test can
  // restore it or unset it again.
  const char* saved = std::getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  constexpr std::int64_t kSaturday = 1797094583;  // 12 December 2026, 16:56:23 UTC
  // The text form ends with a newline, and the stamp uses only underscores and dashes between its
  // fields so it can be part of a file name.
  EXPECT_EQ(Corvane::TimeToString(kSaturday), "Sat Dec 12 16:56:23 2026\n");
  EXPECT_EQ(Corvane::FileTimeStamp(kSaturday), "2026_Dec_12_16-56-23");
  if (saved != nullptr)
    ::setenv("TZ", previous.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// First the data root is the test's own. With LUMO_DATA_DIR gone, an absolute XDG_DATA_HOME gets
// "Corvane/Lumo V2" appended; a relative one is passed over for the home folder's ".local/share".
TEST(DataRoot, FollowsTheDataFolderRule) {
  TestFolders folders;
  EXPECT_EQ(Corvane::GetDataRoot(), folders.dataRoot().string());
  ::unsetenv("LUMO_DATA_DIR");
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(Corvane::GetDataRoot(), "/xdg/data/Corvane/Lumo V2");
  ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(Corvane::GetDataRoot(), folders.home().string() + "/.local/share/Corvane/Lumo V2");
}

// The argument is a colon-separated folder list: the relative and empty entries are dropped, each
// folder ends in one slash, the repeated "/opt/vst" counts once, and the home ".vst" and the two
// system folders follow in that order.
TEST(PluginFolders, FollowTheVstConventionsWithoutRelativeFolders) {
  TestFolders folders("/opt/vst:relative/vst::/second/vst/:/opt/vst");
  EXPECT_EQ(Corvane::Resources::VstPluginFolders(),
            (std::vector<std::string>{"/opt/vst/", "/second/vst/", folders.home().string() + "/.vst/",
                                      "/usr/local/lib/vst/", "/usr/lib/vst/"}));
}

// The cases show the rules: 0 gives no text, 5 gives "V5", 2600 (10 * 256 + 40) gives "V10.40",
// and 0x01020304 or 16777216 (0x01000000) give one number per byte.
TEST(Vst2Texts, VendorVersions) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, ""}, {5, "V5"}, {2600, "V10.40"}, {0x01020304, "V1.2.3.4"}, {16777216, "V1.0.0.0"}};
  for (const auto& [version, text] : cases) EXPECT_EQ(VendorVersionText(version), text) << version;
}

// Lengths by status byte: note, aftertouch, controller and pitch bend take 3 bytes, program change
// and channel pressure 2, song select and time code 2, song position 3, tune request and real-time
// bytes 1, and SysEx bytes and data bytes 0.
TEST(Vst2Texts, MidiMessageLengths) {
  const std::pair<unsigned char, std::uint32_t> cases[] = {
      {0x90, 3}, {0x80, 3}, {0xA5, 3}, {0xB0, 3}, {0xC3, 2}, {0xDF, 2}, {0xE1, 3}, {0xF1, 2},
      {0xF2, 3}, {0xF3, 2}, {0xF6, 1}, {0xF8, 1}, {0xFF, 1}, {0xF0, 0}, {0xF7, 0}, {0x3C, 0}};
  for (const auto& [status, length] : cases) EXPECT_EQ(MidiMessageLength(status), length) << int(status);
}

}  // namespace
