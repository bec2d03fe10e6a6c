// lumomap, the command-line map builder, run as a user runs it.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "presets/PresetFileSettings.h"
#include "soundmap/PresetCache.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::TestDataFolder;

struct ToolRun {
  // Stays -1 when the process cannot be started.
  int exitCode = -1;
  std::string output;
};

ToolRun lumomap(const juce::StringArray& arguments) {
  juce::StringArray command(LUMOMAP_PATH);
  command.addArray(arguments);
  juce::ChildProcess process;
  ToolRun run;
  if (!process.start(command)) return run;
  // All output is read before waiting, which takes up to 60000 ms; the exit code is read
  // afterwards.
  run.output = process.readAllProcessOutput().toStdString();
  process.waitForProcessToFinish(60000);
  run.exitCode = int(process.getExitCode());
  return run;
}

TEST(LumomapTest, BuildsTheMapOfADataFolderAndReportsTheTime) {
  TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
  library.addThreeFamilies(15);
  // The tool is told the folder; the variable the tests use is not needed.
  const std::string folder = data.path();
  ::unsetenv("LUMO_DATA_DIR");

  const ToolRun run = lumomap({"--data", folder});
  ::setenv("LUMO_DATA_DIR", folder.c_str(), 1);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The summary must give the preset count and the build time; the output is printed if either is
  // missing.
  EXPECT_NE(run.output.find("15 presets"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("built in "), std::string::npos) << run.output;
  EXPECT_TRUE(data.file("save").getChildFile("mapBackground.png").existsAsFile());

  PresetMapEntries entries;
  lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();
  // The cache is read back through the instrument's file settings, using the same backslash path
  // the tool wrote.
  ASSERT_TRUE(readPresetCache(entries, "save\\presetCache.dat", &settings));
  EXPECT_EQ(entries.size(), 15u);
}

TEST(LumomapTest, RefusesWhatItCannotMap) {
  TestDataFolder data;  // no "save" folder
  // Exit code 1 means a folder with no "save" subfolder. Code 2 covers bad usage: no arguments,
  // "--data" with no value, or an unknown option. "--help" exits with 0 and prints the usage line.
  EXPECT_EQ(lumomap({"--data", data.path()}).exitCode, 1);
  EXPECT_EQ(lumomap({}).exitCode, 2);
  EXPECT_EQ(lumomap({"--data"}).exitCode, 2);
  EXPECT_EQ(lumomap({"--data", data.path(), "--fast"}).exitCode, 2);
  const ToolRun help = lumomap({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("usage: lumomap --data DIR"), std::string::npos);
}

}  // namespace
}  // namespace lumo::soundmap
