// Loading the instrument and creating instances, as a host does, starts no
// process and writes nothing outside the data folder: the user's home,
// cache, configuration and data folders stay as they were (empty here).

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "tests/support/TestDataFolder.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

std::atomic<int> forks{0};
std::atomic<int> childExits{0};

void countFork() { ++forks; }
void countChildExit(int) { ++childExits; }

// Every file below `folder`, one per line.
std::string filesBelow(const juce::File& folder) {
  std::string list;
  for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
    list += entry.getFile().getFullPathName().toStdString() + "\n";
  return list;
}

TEST(QuietLoad, CreatingInstancesStartsNoProcessAndWritesOnlyToTheDataFolder) {
  lumo::testing::TestDataFolder data;
  lumo::testing::TestDataFolder home;  // an empty home for this process, kept apart from the data folder
  const std::string homePath = home.path();
  ::setenv("LUMO_DATA_DIR", data.path().c_str(), 1);
  ::setenv("HOME", homePath.c_str(), 1);
  for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    ::setenv(variable, (homePath + "/" + variable).c_str(), 1);

  ASSERT_EQ(pthread_atfork(nullptr, countFork, nullptr), 0);
  struct sigaction action {};
  action.sa_handler = countChildExit;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGCHLD, &action, &previous), 0);

  {
    lumo::host::VstHostedPlugin first;
    lumo::host::VstHostedPlugin second;
    ASSERT_TRUE(first.load(LUMO_INSTRUMENT_PLUGIN)) << first.error();
    ASSERT_TRUE(second.load(LUMO_INSTRUMENT_PLUGIN)) << second.error();
    first.open();
    second.open();
    lumo::host::AudioChannels out;
    first.scheduleMidi(0, 0x90, 60, 100);
    first.render(4096, out);
    second.close();
    first.close();
  }
  sigaction(SIGCHLD, &previous, nullptr);

  EXPECT_EQ(forks.load(), 0) << "a process was started";
  EXPECT_EQ(childExits.load(), 0) << "a child process ran";
  EXPECT_EQ(filesBelow(home.root()), "") << "written outside the data folder";
  EXPECT_TRUE(data.file("Lumo.prefs").existsAsFile()) << "the data folder is where the plug-in writes";
}

}  // namespace
