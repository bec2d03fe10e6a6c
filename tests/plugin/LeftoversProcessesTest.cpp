// What a host killed (kill -9) in the middle of an operation leaves, seen
// by the hosts that come after it: what the start's repair makes of it
// loads, and nothing of a killed export stays beside the file chosen.

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace leftovers_test
