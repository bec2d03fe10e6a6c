// What a host killed (kill -9) in the middle of an operation leaves, seen
// by the hosts that come after it: what the start's repair makes of it
// loads, and nothing of a killed export stays beside the file chosen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

// A namespace of its own: the suite's files are built as one.
namespace leftovers_test {
namespace {

using lumo::testing::LibraryTree;
using lumo::testing::PeerProcess;
using lumo::testing::TestDataFolder;

// The hidden folders of deletions that never finished, anywhere in the tree.
int unfinishedDeletions(const TestDataFolder& data) {
  return data.file("save").findChildFiles(juce::File::findDirectories, true, ".deleting-*").size();
}

// A host is killed as it removes the last preset of a sub-bank or the last
// sub-bank of a bank (a removal the lists of several hosts let through), its
// folder half removed. The next host, started alone, lists no sub-bank or
// bank without a preset: the one its start's repair made loads.
TEST(LeftoversProcessesTest, AnEntryAKilledDeletionLeftEmptyLoadsAfterTheNextStart) {
  struct Case {
    const char* what;
    const char* deletion;
    const char* listed;  // what the next start lists of bank Solo
    const char* load;
  };
  const Case cases[] = {
      {"the last preset of a sub-bank", "delete Solo Only One", "Solo { Only: Default_Preset }",
       "select Solo Only Default_Preset"},
      {"the last sub-bank of a bank", "delete Solo Only", "Solo { Default_SubBank: Default_Preset }",
       "select Solo Default_SubBank Default_Preset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
    const LibraryTree tree(data);
    tree.addBank(0, "Lib");
    tree.addSubBank(0, 0, "Main");
    tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
    tree.addBank(1, "Solo");
    tree.addSubBank(1, 0, "Only");
    tree.addPreset(1, 0, 0, "One", "VOLUME 0.25\n");
    {
      PeerProcess killed(LUMO_PLUGIN_PEER);
      ASSERT_EQ(killed.readLine(), "ready");
      // Right after the folder is moved aside, before it is emptied.
      ASSERT_EQ(killed.ask("die-after-renames 1"), "armed");
      EXPECT_EQ(killed.ask(c.deletion), "<gone>");
      killed.kill();
    }
    ASSERT_EQ(unfinishedDeletions(data), 1) << "the kill came in the middle of the deletion";
    PeerProcess next(LUMO_PLUGIN_PEER);
    ASSERT_EQ(next.readLine(), "ready");
    const std::string entries = next.ask("entries");
    EXPECT_NE(entries.find(c.listed), std::string::npos) << entries;
    EXPECT_EQ(next.ask(c.load), "0");
    next.send("quit");
    EXPECT_EQ(next.finish(), 0);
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
