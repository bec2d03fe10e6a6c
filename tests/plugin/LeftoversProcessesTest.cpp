// What a host killed (kill -9) in the middle of an operation leaves, seen
// by the hosts that come after it: what the start's repair makes of it
// loads, and nothing of a killed export stays beside the file chosen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin/ListedEntriesLoad.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

// A namespace of its own: the suite's files are built as one.
namespace leftovers_test {
namespace {

using lumo::testing::expectEveryListedEntryLoads;
using lumo::testing::LibraryTree;
using lumo::testing::PeerProcess;
using lumo::testing::TestDataFolder;

// The renames `host` makes while it answers `command` (folders moved, files
// replaced): the steps at which a kill can come.
int renamesOf(PeerProcess& host, const std::string& command) {
  const int before = std::atoi(host.ask("renames-made").c_str());
  host.ask(command);
  return std::atoi(host.ask("renames-made").c_str()) - before;
}

// A host deletes the last preset of a sub-bank, the last sub-bank of a bank
// or the last bank (a deletion the lists of several hosts let through) and
// is killed right after each of its steps in turn, or not at all; then the
// next host starts, alone or beside a host that ran throughout. Every preset
// the lists show loads, no level is shown with nothing to load, and the
// lists are those of the disk: the running host's once it took up the
// change, and the next host's.
TEST(LeftoversProcessesTest, AnEntryAKilledDeletionLeftEmptyLoadsAfterTheNextStart) {
  struct Case {
    const char* what;
    const char* deletion;
    bool alone;  // the bank deleted is the library's only one
  };
  const Case cases[] = {
      {"the last preset of a sub-bank", "delete Solo Only One", false},
      {"the last sub-bank of a bank", "delete Solo Only", false},
      {"the last bank", "delete Solo", true},
  };
  auto makeLibrary = [](const TestDataFolder& data, bool soloAlone) {
    const LibraryTree tree(data);
    const int solo = soloAlone ? 0 : 1;
    if (!soloAlone) {
      tree.addBank(0, "Lib");
      tree.addSubBank(0, 0, "Main");
      tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
    }
    tree.addBank(solo, "Solo");
    tree.addSubBank(solo, 0, "Only");
    tree.addPreset(solo, 0, 0, "One", "VOLUME 0.25\n");
  };
  for (const Case& c : cases)
    for (const bool besideAHost : {false, true}) {
      // A running host is told of the change: so many more steps.
      auto startRunning = [&](std::unique_ptr<PeerProcess>& running) {
        if (!besideAHost) return;
        running = std::make_unique<PeerProcess>(LUMO_PLUGIN_PEER);
        ASSERT_EQ(running->readLine(), "ready");
      };
      int steps = 0;
      {
        TestDataFolder data;
        makeLibrary(data, c.alone);
        std::unique_ptr<PeerProcess> running;
        startRunning(running);
        PeerProcess counted(LUMO_PLUGIN_PEER);
        ASSERT_EQ(counted.readLine(), "ready");
        steps = renamesOf(counted, c.deletion);
        ASSERT_GE(steps, 1);
      }
      for (int kill = 1; kill <= steps + 1; ++kill) {  // the last: the deletion finishes
        SCOPED_TRACE(std::string(c.what) + (besideAHost ? ", beside a running host" : ", the next start alone") +
                     ", killed after rename " + std::to_string(kill) + " of " + std::to_string(steps));
        TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
        makeLibrary(data, c.alone);
        std::unique_ptr<PeerProcess> running;
        startRunning(running);
        {
          PeerProcess killed(LUMO_PLUGIN_PEER);
          ASSERT_EQ(killed.readLine(), "ready");
          ASSERT_EQ(killed.ask("die-after-renames " + std::to_string(kill)), "armed");
          EXPECT_EQ(killed.ask(c.deletion), kill <= steps ? "<gone>" : "0");
          if (kill > steps) expectEveryListedEntryLoads(killed, data);  // its own lists, right after
          killed.kill();
        }
        if (running) {
          ASSERT_EQ(running->ask("sync"), "synced");
          expectEveryListedEntryLoads(*running, data);
        }
        PeerProcess next(LUMO_PLUGIN_PEER);
        ASSERT_EQ(next.readLine(), "ready");
        expectEveryListedEntryLoads(next, data);
        next.send("quit");
        EXPECT_EQ(next.finish(), 0);
      }
    }
}

// A sub-bank without a preset and a bank without a sub-bank, as two hosts
// of an earlier version left them by each deleting one of the last two
// entries, beside a host that runs throughout: a host that starts gives each
// its default entry, even when it is killed right after any step of its
// start. Every preset the lists show then loads, the running host's (once
// it took up the change) and those of the host that starts after.
TEST(LeftoversProcessesTest, ALevelLeftEmptyGetsAnEntryThatLoadsBesideARunningHost) {
  auto makeLibrary = [](const TestDataFolder& data) {
    const LibraryTree tree(data);
    tree.addBank(0, "Lib");
    tree.addSubBank(0, 0, "Main");
    tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
    tree.addSubBank(0, 1, "Pair");
    tree.addPreset(0, 1, 0, "X", "VOLUME 0.25\n");
    tree.addBank(1, "User");
    tree.addSubBank(1, 0, "Only");
    tree.addPreset(1, 0, 0, "One", "VOLUME 0.75\n");
  };
  // Emptied once the running host is there: alone, it would have repaired them.
  auto emptyTwoLevels = [](const TestDataFolder& data) {
    const LibraryTree tree(data);
    ASSERT_TRUE(tree.preset(0, 1, 0).deleteRecursively());
    ASSERT_TRUE(tree.subBank(1, 0).deleteRecursively());
  };
  int steps = 0;
  {
    TestDataFolder data;
    makeLibrary(data);
    PeerProcess running(LUMO_PLUGIN_PEER);
    ASSERT_EQ(running.readLine(), "ready");
    emptyTwoLevels(data);
    PeerProcess counted(LUMO_PLUGIN_PEER);
    ASSERT_EQ(counted.readLine(), "ready");
    steps = std::atoi(counted.ask("renames-made").c_str());
    ASSERT_GE(steps, 1);
  }
  for (int kill = 1; kill <= steps + 1; ++kill) {  // the last: the start finishes
    SCOPED_TRACE("killed after rename " + std::to_string(kill) + " of its start's " + std::to_string(steps));
    TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
    makeLibrary(data);
    PeerProcess running(LUMO_PLUGIN_PEER);
    ASSERT_EQ(running.readLine(), "ready");
    emptyTwoLevels(data);
    {
      PeerProcess killed(LUMO_PLUGIN_PEER, {"--die-after-renames", std::to_string(kill)});
      EXPECT_EQ(killed.readLine(), kill <= steps ? "<gone>" : "ready");
      killed.kill();
    }
    ASSERT_NO_FATAL_FAILURE(expectTheRunningAndANewHostLoadEveryEntry(running, data));
    running.send("quit");
    EXPECT_EQ(running.finish(), 0);
  }
}

// Every file in a folder, hidden ones included, by name.
std::vector<std::string> filesIn(const juce::File& folder) {
  std::vector<std::string> names;
  for (const juce::File& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    names.push_back(file.getFileName().toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the process has a file of `folder` open (named or not).
bool hasAFileOpenIn(pid_t pid, const juce::File& folder) {
  const juce::File descriptors("/proc/" + juce::String(pid) + "/fd");
  const std::string prefix = folder.getFullPathName().toStdString() + "/";
  for (const juce::File& link : descriptors.findChildFiles(juce::File::findFiles, false, "*")) {
    char target[4096] = {};
    const ssize_t length = ::readlink(link.getFullPathName().toRawUTF8(), target, sizeof target - 1);
    if (length > 0 && std::string(target, std::size_t(length)).rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// A host exporting a bank into a folder of the user's is killed: while its
// export waits for the library (another host keeps it), or at its very last
// step, as the file it wrote is moved into place. Nothing of the export
// stays beside the chosen file, at once or, for the last step, once another
// export is made into that folder.
TEST(LeftoversProcessesTest, NothingOfAKilledExportStaysBesideTheChosenFile) {
  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  const LibraryTree tree(data);
  tree.addBank(0, "Lib");
  tree.addSubBank(0, 0, "Main");
  tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
  PeerProcess other(LUMO_PLUGIN_PEER);
  ASSERT_EQ(other.readLine(), "ready");
  {
    SCOPED_TRACE("killed while its export waits for the library");
    const juce::File folder = data.file("waiting");
    ASSERT_TRUE(folder.createDirectory());
    const std::string chosen = folder.getChildFile("Lib.lumobank").getFullPathName().toStdString();
    PeerProcess killed(LUMO_PLUGIN_PEER);
    ASSERT_EQ(killed.readLine(), "ready");
    ASSERT_EQ(killed.ask("select Lib Main Init"), "0");
    ASSERT_EQ(other.ask("hold"), "held");
    killed.send("toolbar-export 0 " + chosen);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!hasAFileOpenIn(killed.pid(), folder) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hasAFileOpenIn(killed.pid(), folder)) << "the export never opened its file";
    killed.kill();
    ASSERT_EQ(other.ask("release"), "released");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("killed as it moves its file into place");
    const juce::File folder = data.file("moving");
    ASSERT_TRUE(folder.createDirectory());
    const std::string chosen = folder.getChildFile("Lib.lumobank").getFullPathName().toStdString();
    PeerProcess killed(LUMO_PLUGIN_PEER);
    ASSERT_EQ(killed.readLine(), "ready");
    ASSERT_EQ(killed.ask("select Lib Main Init"), "0");
    ASSERT_EQ(killed.ask("die-before-renames 1"), "armed");
    EXPECT_EQ(killed.ask("toolbar-export 0 " + chosen), "<gone>");
    killed.kill();
    EXPECT_FALSE(juce::File(chosen).exists());
    const std::vector<std::string> left = filesIn(folder);
    ASSERT_EQ(left.size(), 1u) << "the kill came as the file was moved into place";
    EXPECT_EQ(left[0].rfind(".Lib.lumobank.writing-", 0), 0u) << left[0];
    ASSERT_EQ(other.ask("select Lib Main Init"), "0");
    const std::string later = folder.getChildFile("Later.lumobank").getFullPathName().toStdString();
    ASSERT_EQ(other.ask("toolbar-export 0 " + later), "done");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"Later.lumobank"});
  }
  other.send("quit");
  EXPECT_EQ(other.finish(), 0);
}

}  // namespace
}  // namespace leftovers_test
