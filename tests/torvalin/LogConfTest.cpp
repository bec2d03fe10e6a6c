// "log.conf": what each kind of line configures, and where a log file may go
// (only inside the data root, whatever the file says).

#include "tests/torvalin/support/TestFolders.h"
#include "torvalin/src/log/CLogConf.h"
#include "torvalin/src/log/LogLevels.h"
#include "torvalin/src/log/LogOutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

using namespace torvalin_test;
using Levels = std::map<std::string, int>;

// One "log.conf" case: its name (for the test's name), the file's text, the level each category
// ends with, the output file named, and how many lines were ignored with the notice.
struct ConfCase {
  const char* name;
  std::string text;
  Levels levels;
  std::string outputFile;
  int notWellFormed;  // lines ignored with the notice
};

// Google Test prints a failing parameter with this: only the name, as the text may hold binary
// bytes.
void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

class LogConfLines : public ::testing::TestWithParam<ConfCase> {};

TEST_P(LogConfLines, ConfigureWhatTheySay) {
  const ConfCase& c = GetParam();
  std::vector<std::string> notices;
  const CLogConfig config = ParseLogConf(c.text, notices);
  // The parsed levels are copied into a Levels map so they compare with the expected map by ==.
  EXPECT_EQ(Levels(config.levels.begin(), config.levels.end()), c.levels);
  EXPECT_EQ(config.outputFile, c.outputFile);
  int ignored = 0;
  // Only notices that start with the ignored-line warning count; any other notice is not a
  // malformed line.
  for (const auto& notice : notices) ignored += notice.rfind("## WARNING : this line is ignored", 0) == 0 ? 1 : 0;
  EXPECT_EQ(ignored, c.notWellFormed);
}

// The cases below show the rules: one or three words ignore a line with a notice; a digit or an
// unknown level gives errors only; the first line for a category wins; DebugAllFlag sets debug
// only for categories after it; names are case-sensitive; and any byte but a blank, even NUL, is
// part of a name.
INSTANTIATE_TEST_SUITE_P(
    Wrapper, LogConfLines,
    ::testing::Values(
        ConfCase{"empty", "", {}, "", 0},
        ConfCase{"comments and blanks", "// a comment\n\n   \t\n//fakehost debug\r\n", {}, "", 0},
        ConfCase{"categories and output",
                 "OutputFile wrapper.log\nfakehost info\r\nprocess\twarning\n",
                 {{"fakehost", kLogInfo}, {"process", kLogWarning}},
                 "wrapper.log",
                 0},
        // An indented comment is no comment: its two words configure a category.
        ConfCase{"indented slashes", "  //gui debug\n", {{"//gui", kLogDebug}}, "", 0},
        ConfCase{"one and three words", "fakehost\nfakehost info extra\n", {}, "", 2},
        // Digits are no level names: the category logs errors only.
        ConfCase{"digit level", "fakehost 2\n", {{"fakehost", kLogError}}, "", 0},
        ConfCase{"unknown level", "fakehost loud\n", {{"fakehost", kLogError}}, "", 0},
        ConfCase{"debug-all after", "gui error\nDebugAllFlag 1\nmidi error\n", {{"gui", kLogError}, {"midi", kLogDebug}},
                 "", 0},
        ConfCase{"first line counts", "gui info\ngui error\n", {{"gui", kLogInfo}}, "", 0},
        ConfCase{"case-sensitive names", "GUI Info\n", {{"GUI", kLogError}}, "", 0},
        // A line longer than the format allows is ignored, and reading goes on.
        ConfCase{"over-long line", std::string(300, 'x') + " debug\nmidi info\n", {{"midi", kLogInfo}}, "", 1},
        ConfCase{"binary garbage", std::string("\x01\x02 \xff\xfe\n\0\0 info\n", 14),
                 {{std::string("\x01\x02"), kLogError}, {std::string("\0\0", 2), kLogInfo}}, "", 0}),
    [](const ::testing::TestParamInfo<ConfCase>& info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // "_": "debug-all after" becomes "debug_all_after".
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- Where the log file goes ----

struct PathCase {
  std::string value;
  const char* expected;  // relative to the data root; nullptr: refused
};

// A bare name goes into "logs/" with "_" and the stamp appended; a name with a folder part is
// taken under the root, with backslashes as slashes and ".." resolved, and is kept only if it
// names a file inside "logs/". "/data/root/logsx" shows that the check is by whole folder names;
// the folder itself, an embedded NUL and a newline are refused.
TEST(LogOutputFile, StaysInsideTheLogFolder) {
  const std::string root = "/data/root";
  const PathCase cases[] = {
      {"wrapper.log", "logs/wrapper.log_STAMP"},
      {"Lumo.prefs", "logs/Lumo.prefs_STAMP"},  // a bare name never leaves the log folder
      {"..", "logs/.._STAMP"},
      {"logs/wrapper.log", "logs/wrapper.log"},
      {"logs\\wrapper.log", "logs/wrapper.log"},
      {"logs/day/wrapper.log", "logs/day/wrapper.log"},
      {"/data/root/logs/wrapper.log", "logs/wrapper.log"},
      {"/data/root/logs/a/../wrapper.log", "logs/wrapper.log"},
      // The library's own files, and everything else outside the log folder.
      {"save/P0/B0/I0/Parametres", nullptr},
      {"save/presetCache.dat", nullptr},
      {"control/A0_Default.xml", nullptr},
      {"/data/root/Lumo.prefs", nullptr},
      {"logs/../save/P0/B0/I0/Parametres", nullptr},
      {"/data/root/wrapper.log", nullptr},
      {"/data/root/logsx/wrapper.log", nullptr},
      {"/etc/passwd", nullptr},
      {"../outside.log", nullptr},
      {"logs/../../outside.log", nullptr},
      {"/data/root/logs", nullptr},
      {"logs/", nullptr},
      {std::string("logs/a\0/../../save/P0/B0/I0/Parametres", 38), nullptr},
      {std::string("save/x\0/../../logs/y.log", 24), nullptr},
      {"wrap\nper.log", nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.value);
    std::string why;
    // A refused value gives an empty path and a reason in why.
    const std::string path = ResolveLogFilePath(root, c.value, "STAMP", why);
    if (c.expected == nullptr) {
      EXPECT_EQ(path, "");
      EXPECT_FALSE(why.empty());
    } else {
      EXPECT_EQ(path, root + "/" + c.expected);
    }
  }
}

// A data root with a library in it, a place outside it, and every kind of
// entry a log file could be asked to go to inside the log folder.
class LogFolderEntries : public ::testing::Test {
protected:
  // The data root gets a library file and the log folder; outside it sits a file of its own. The
  // log folder holds an earlier log with the header, an empty log, a user's file, a folder symlink
  // leading out, a symlink and a hard link to the library file, a FIFO and a folder named like a
  // log.
  void SetUp() override {
    folders.writeFile(preset, "preset text");
    folders.writeFile(outside / "precious.txt", "keep me");
    fs::create_directories(logs);
    folders.writeFile(logs / "old.log", std::string(kLogFileHeader) + "an earlier run\n");
    folders.writeFile(logs / "empty.log", "");
    folders.writeFile(logs / "notes.txt", "the user's own notes");
    fs::create_directory_symlink(outside, logs / "escape");
    fs::create_symlink(preset, logs / "link.log");
    fs::create_hard_link(preset, logs / "hard.log");
    ASSERT_EQ(::mkfifo((logs / "fifo.log").c_str(), 0600), 0);
    fs::create_directories(logs / "folder.log");
  }
  // Opens name (inside the log folder); the path opened, or "" when refused.
  std::string open(const std::string& name, bool fresh = false) {
    // OpenLogFile may choose another name and writes it back into path, so the path returned is
    // the one it opened; the descriptor is closed at once, as only which file opened matters here.
    std::string path = (logs / name).string();
    std::string why;
    const int fd = OpenLogFile(root.string(), path, fresh, why);
    if (fd < 0) {
      EXPECT_FALSE(why.empty());
      return {};
    }
    ::close(fd);
    return path;
  }
  // The three files that no opening may change, checked by content.
  void expectNothingElseTouched() {
    EXPECT_EQ(TestFolders::readFile(preset), "preset text");
    EXPECT_EQ(TestFolders::readFile(outside / "precious.txt"), "keep me");
    EXPECT_EQ(TestFolders::readFile(logs / "notes.txt"), "the user's own notes");
  }

  TestFolders folders;
  const fs::path root = folders.dataRoot();
  const fs::path logs = root / "logs";
  const fs::path preset = root / "save/P0/B0/I0/Parametres";
  const fs::path outside = folders.root() / "outside";
};

// Refused: a path through a symlinked folder, a symlink, a hard-linked file, a FIFO, a folder, a
// missing folder and a file without the header. Opened: an earlier log, an empty file and a new
// file.
TEST_F(LogFolderEntries, OnlyOurOwnLogsAreOpened) {
  for (const char* name :
       {"escape/precious.txt", "link.log", "hard.log", "fifo.log", "folder.log", "missing/x.log", "notes.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name), "");
  }
  expectNothingElseTouched();

  EXPECT_EQ(open("old.log"), (logs / "old.log").string());
  // Opening an earlier log empties it down to the header, so its old text is gone.
  EXPECT_EQ(TestFolders::readFile(logs / "old.log"), kLogFileHeader) << "an earlier log starts again";
  EXPECT_EQ(open("empty.log"), (logs / "empty.log").string());
  EXPECT_EQ(open("new.log"), (logs / "new.log").string());
  EXPECT_EQ(TestFolders::readFile(logs / "new.log"), kLogFileHeader) << "a new log is marked as ours";
}

// With fresh set and the stamped name taken, the name gets "-" and the process id appended, and
// the other file keeps its text.
TEST_F(LogFolderEntries, AStampedNameTakenByAnotherProcessGetsOneOfItsOwn) {
  folders.writeFile(logs / "w.log_STAMP", std::string(kLogFileHeader) + "the other process\n");
  const std::string path = open("w.log_STAMP", true);
  EXPECT_EQ(path, (logs / ("w.log_STAMP-" + std::to_string(::getpid()))).string());
  EXPECT_EQ(TestFolders::readFile(logs / "w.log_STAMP"), std::string(kLogFileHeader) + "the other process\n");
}

TEST(LogOutputFile, ALogFolderThatIsNoFolderOfItsOwnIsRefused) {
  TestFolders folders;
  const fs::path root = folders.dataRoot();
  const fs::path outside = folders.root() / "outside";
  fs::create_directories(outside);
  // "logs" is first a symlink to a folder outside the root, then a plain file; each time the open
  // is refused and the target stays as it was.
  fs::create_directory_symlink(outside, root / "logs");
  std::string path = (root / "logs/w.log").string();
  std::string why;
  EXPECT_LT(OpenLogFile(root.string(), path, false, why), 0);
  EXPECT_TRUE(fs::is_empty(outside));

  fs::remove(root / "logs");
  folders.writeFile(root / "logs", "a file where the folder would be");
  EXPECT_LT(OpenLogFile(root.string(), path, false, why), 0);
  EXPECT_EQ(TestFolders::readFile(root / "logs"), "a file where the folder would be");
}

}  // namespace
