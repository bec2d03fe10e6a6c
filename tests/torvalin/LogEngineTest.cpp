// The log engine in-process: its line format, filtering by category and
// level, its lifetime across users, failed checks, allocation-free logging,
// and "log.conf" files that try to hang it or to make it write elsewhere.

#include "tests/torvalin/support/TestFolders.h"
#include "tests/support/ThreadHeapCalls.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/log/LogOutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <regex>

namespace {

using namespace torvalin_test;

// The engine for one test: started with the test's data root, stopped at the end.
class LogEngine : public ::testing::Test {
protected:
  // The conf file is written before AddUser so the engine reads it when it starts; users counts
  // the references this test still holds.
  void start(const std::string& conf) {
    folders.writeLogConf(conf);
    CLog::AddUser();
    ++users;
  }
  // Whatever references remain are released, so the next test finds no engine running.
  void TearDown() override {
    while (users-- > 0) CSingleton<CLog>::Release();
  }
  // Stops the engine (the file is complete then) and answers the log file's text.
  std::string stopAndRead(const std::string& prefix) {
    // Releasing every reference stops the engine, which completes the file; files are then read by
    // prefix, since the stamp in their names is unknown, and "" reads them all.
    while (users > 0) {
      CSingleton<CLog>::Release();
      --users;
    }
    std::string text;
    for (const auto& entry : fs::directory_iterator(folders.logFolder()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) text += TestFolders::readFile(entry.path());
    return text;
  }

  TestFolders folders;
  int users = 0;
};

// The line is "[LOG] ", two numeric columns at least 6 and 5 wide, the category padded to 16 and
// the level to 7, then the text, joined by " | ".
TEST_F(LogEngine, LinesHaveTheFixedColumns) {
  start("");
  CLog& log = CSingleton<CLog>::Instance();
  const std::string line = log.FormatLine("parameters", kLogInfo, "hello");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(line, parts,
                               std::regex(R"(\[LOG\] ([0-9]+ *) \| ([0-9]+ *) \| parameters      \| info   \| hello\n)")))
      << line;
  EXPECT_GE(parts[1].length(), 6);
  EXPECT_GE(parts[2].length(), 5);
  const std::string cut = log.FormatLine("gui", kLogError, std::string(12000, 'm'));
  EXPECT_EQ(cut.size(), CLogBuffers::kMaxLineLength) << "cut to the longest line, newline included";
  EXPECT_EQ(cut.back(), 'm');
}

// LogInfo joins its arguments, so "written ", 1, ' ' and 2.5f read "written 1 2.5". At level info,
// errors are written and debug is not; an unconfigured category writes nothing.
TEST_F(LogEngine, WritesConfiguredCategoriesFromTheirLevelIntoTheDataRoot) {
  start("OutputFile engine.log\nfakehost info\n");
  LogInfo("fakehost", "written ", 1, ' ', 2.5f);
  LogError("fakehost", "also written");
  LogDebug("fakehost", "below the level");
  LogError("gui", "not configured");
  const std::string text = stopAndRead("engine.log_");
  EXPECT_NE(text.find("| fakehost        | info   | written 1 2.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("| error  | also written\n"), std::string::npos);
  EXPECT_EQ(text.find("below the level"), std::string::npos);
  EXPECT_EQ(text.find("not configured"), std::string::npos);
  EXPECT_NE(text.find("#### Log engine destruction."), std::string::npos) << "the file is complete";
}

// Two references, one released: the engine keeps running until the last one goes.
TEST_F(LogEngine, OneUserLeavingKeepsTheLogRunningForTheOthers) {
  start("OutputFile users.log\nparameters info\n");
  CLog::AddUser();
  ++users;
  CSingleton<CLog>::Release();
  --users;
  ASSERT_NE(CLog::IfRunning(), nullptr);
  LogInfo("parameters", "after one left");
  const std::string text = stopAndRead("users.log_");
  EXPECT_NE(text.find("after one left"), std::string::npos);
  EXPECT_EQ(CLog::IfRunning(), nullptr) << "the last user stops it";
  EXPECT_TRUE(CSingleton<CLog>::Instance().Running()) << "the next use starts it again";
  // Instance started the engine again without counting in users, so it is released here.
  CSingleton<CLog>::Release();
}

// Only this thread's heap calls are counted; over 100 rounds, neither an enabled category with a
// long string part nor a disabled one may make any.
TEST_F(LogEngine, LoggingAllocatesNothingWhetherACategoryIsOnOrOff) {
  start("process debug\n");
  const std::string part = "a part longer than any small-string buffer of the library";
  LogFromAudio("process", kLogDebug, "warm ", 1);  // this thread's ring is claimed here
  lumo::testing::startCountingThreadAllocations();
  for (int i = 0; i < 100; ++i) {
    LogFromAudio("process", kLogDebug, "on ", i, ' ', 0.5, ' ', part);
    LogFromAudio("process", kLogDebug, "on again ", 3.25f);
    LogFromAudio("midi", kLogError, "off ", i, part);
  }
  EXPECT_EQ(lumo::testing::stopCountingThreadAllocations(), 0);
}

// A failed check throws std::logic_error under "except" only; under "assert" or an unconfigured
// category it does not, and a passing check never throws.
TEST_F(LogEngine, AFailedCheckThrowsOnlyWhereTheCategorySaysSo) {
  start("gui except\nmidi assert\n");
  CLog& log = CSingleton<CLog>::Instance();
  EXPECT_THROW(log.Assert(false, "eRect != 0", 1, "file", "gui"), std::logic_error);
  EXPECT_NO_THROW(log.Assert(false, "eRect != 0", 1, "file", "midi"));
  EXPECT_NO_THROW(log.Assert(false, "eRect != 0", 1, "file", "unconfigured"));
  EXPECT_NO_THROW(log.Assert(true, "fine", 1, "file", "gui"));
}

// Each file is loaded in turn: a FIFO, /dev/zero, a one-mebibyte line without a newline, and
// output files that are absolute, relative to a parent or a system file. None may leave an output
// path or create the outside file.
TEST_F(LogEngine, HostileConfFilesNeitherHangNorWriteOutsideTheDataRoot) {
  start("");
  CLog& log = CSingleton<CLog>::Instance();
  const fs::path outside = folders.root() / "outside.log";
  const fs::path hostile = folders.root() / "hostile";
  fs::create_directories(hostile);
  ASSERT_EQ(::mkfifo((hostile / "fifo.conf").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", hostile / "zero.conf");
  folders.writeFile(hostile / "huge.conf", std::string(1 << 20, 'a'));
  folders.writeFile(hostile / "absolute.conf", "OutputFile " + outside.string() + "\ngui debug\n");
  folders.writeFile(hostile / "relative.conf", "OutputFile ../outside.log\ngui debug\n");
  folders.writeFile(hostile / "passwd.conf", "OutputFile /etc/passwd\ngui debug\n");
  for (const char* name : {"fifo.conf", "zero.conf", "huge.conf", "absolute.conf", "relative.conf", "passwd.conf"}) {
    SCOPED_TRACE(name);
    log.LoadConf((hostile / name).string());  // returns: no read blocks, no endless line
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(log.OutputPath(), "") << "no log file outside the data root";
  }
  EXPECT_TRUE(log.IsEnabled("gui", kLogDebug)) << "the rest of a refused file still counts";
}

// The library's files, each named by a "log.conf" in every way one could,
// stay as they are, while the log still goes somewhere of its own or nowhere.
TEST_F(LogEngine, ALogConfNamingTheLibrarysFilesLeavesThemAlone) {
  const fs::path root = folders.dataRoot();
  // Each library file with known text, checked again after every run.
  const std::map<std::string, std::string> library = {
      {"save/P0/B0/I0/Parametres", "preset"},    {"control/A0_Default.xml", "<map/>"},
      {"save/presetCache.dat", "cache"},         {"save/mapBackground.png", "picture"},
      {"Lumo.prefs", "skin:1"},                  {"autoload/bank.lumobank", "bank"},
  };
  for (const auto& [name, text] : library) folders.writeFile(root / name, text);
  fs::create_directories(folders.logFolder());
  fs::create_symlink(root / "save/P0/B0/I0/Parametres", folders.logFolder() / "link.log");
  fs::create_hard_link(root / "save/presetCache.dat", folders.logFolder() / "hard.log");

  // Each library file is named three ways: relative, absolute and through "logs/..". The links,
  // the log folder itself and two long names follow.
  std::vector<std::string> values;
  for (const auto& entry : library) {
    values.push_back(entry.first);
    values.push_back((root / entry.first).string());
    values.push_back("logs/../" + entry.first);
  }
  for (const char* value : {"logs/link.log", "logs/hard.log", "logs", "logs/"}) values.push_back(value);
  values.push_back(std::string(240, 'x'));            // too long a name once stamped
  values.push_back("logs/" + std::string(235, 'y'));  // a long name of its own: written
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    // The DebugAllFlag value is too large for any integer type; parsing it must neither stop the
    // run nor touch the library.
    start("OutputFile " + value + "\nDebugAllFlag 99999999999999999999999\nfakehost error\n");
    LogError("fakehost", "a line");
    // Stopping completes the file; only the library files are checked here.
    stopAndRead("");
    for (const auto& [name, text] : library) EXPECT_EQ(TestFolders::readFile(root / name), text) << name;
  }
  EXPECT_TRUE(fs::is_symlink(folders.logFolder() / "link.log"));
  std::string logs;
  // Only the engine's own files count: regular, not a symlink, and with a single link, which
  // leaves out link.log and hard.log.
  for (const auto& entry : fs::directory_iterator(folders.logFolder()))
    if (!entry.is_symlink() && entry.is_regular_file() && fs::hard_link_count(entry.path()) == 1)
      logs += TestFolders::readFile(entry.path());
  EXPECT_EQ(logs.rfind(kLogFileHeader, 0), 0u);
  EXPECT_NE(logs.find("| fakehost        | error  | a line"), std::string::npos) << "the long name got its log";
}

}  // namespace
