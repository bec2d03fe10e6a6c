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

struct ConfCase {
  const char* name;
  std::string text;
  Levels levels;
  std::string outputFile;
  int notWellFormed;  // lines ignored with the notice
};

void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

class LogConfLines : public ::testing::TestWithParam<ConfCase> {};

TEST_P(LogConfLines, ConfigureWhatTheySay) {
  const ConfCase& c = GetParam();
  std::vector<std::string> notices;
  const CLogConfig config = ParseLogConf(c.text, notices);
  EXPECT_EQ(Levels(config.levels.begin(), config.levels.end()), c.levels);
  EXPECT_EQ(config.outputFile, c.outputFile);
  int ignored = 0;
  for (const auto& notice : notices) ignored += notice.rfind("## WARNING : this line is ignored", 0) == 0 ? 1 : 0;
  EXPECT_EQ(ignored, c.notWellFormed);
}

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
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- Where the log file goes ----

struct PathCase {
  const char* value;
  const char* expected;  // relative to the data root; nullptr: refused
};

TEST(LogOutputFile, StaysInsideTheDataRoot) {
  const std::string root = "/data/root";
  const PathCase cases[] = {
      {"wrapper.log", "wrapper.log_STAMP"},
      {"logs/wrapper.log", "logs/wrapper.log"},
      {"logs\\wrapper.log", "logs/wrapper.log"},
      {"/data/root/wrapper.log", "wrapper.log"},
      {"/data/root/a/../wrapper.log", "wrapper.log"},
      {"/etc/passwd", nullptr},
      {"/data/rootless/x.log", nullptr},
      {"../outside.log", nullptr},
      {"logs/../../outside.log", nullptr},
      {"/data/root", nullptr},
      {"logs/", nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.value);
    std::string why;
    const std::string path = ResolveLogFilePath(root, c.value, "STAMP", why);
    if (c.expected == nullptr) {
      EXPECT_EQ(path, "");
      EXPECT_FALSE(why.empty());
    } else {
      EXPECT_EQ(path, root + "/" + c.expected);
    }
  }
}

TEST(LogOutputFile, OpensOnlyRegularFilesReachedWithoutLinksOutOfTheRoot) {
  TestFolders folders;
  const fs::path root = folders.dataRoot();
  const fs::path outside = folders.root() / "outside";
  fs::create_directories(outside);
  folders.writeFile(outside / "precious.txt", "keep me");
  folders.writeFile(root / "old.log", "old text");
  fs::create_directory_symlink(outside, root / "escape");
  fs::create_symlink(outside / "precious.txt", root / "link.log");
  ASSERT_EQ(::mkfifo((root / "fifo.log").c_str(), 0600), 0);
  fs::create_directories(root / "folder.log");

  const char* refused[] = {"escape/precious.txt", "link.log", "fifo.log", "folder.log", "missing/x.log"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_LT(OpenLogFile(root.string(), (root / name).string(), why), 0);
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(TestFolders::readFile(outside / "precious.txt"), "keep me") << "nothing outside the root was emptied";

  std::string why;
  const int fd = OpenLogFile(root.string(), (root / "old.log").string(), why);
  ASSERT_GE(fd, 0) << why;
  ::close(fd);
  EXPECT_EQ(TestFolders::readFile(root / "old.log"), "") << "an existing log file starts empty";
}

}  // namespace
