// Two hosts on one data folder, each the plug-in driven by the peer program
// (PluginLibraryPeer.cpp): host A loads a preset and edits its sound while
// host B renames, moves or deletes that preset, its sub-bank or its bank.
// A's save lands on the preset A loaded, wherever it is now and under the
// names it bears now, or, when it is gone, in a new entry that A is told
// of. It never overwrites another preset and never stores the sound twice.
// A rename A asks for meanwhile is refused and leaves A on its own preset.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/FolderMarks.h"
#include "tests/plugin/PresetsOnDisk.h"
#include "tests/plugin/TwoHostExpectations.h"
#include "tests/plugin/TwoPeerHosts.h"

// A namespace of its own: the suite's files are built as one.
namespace saved_entry_test {
namespace {

using lumo::testing::buildTwoHostLibrary;
using lumo::testing::withEveryFolderMarks;
using lumo::testing::TestDataFolder;
using lumo::testing::TwoPeerHosts;

using Disk = lumo::testing::PresetsOnDisk;
using lumo::testing::presetsOnDisk;
using namespace lumo::testing::two_hosts;

// What A is told when its save made its preset again after it was removed
// (savedUnderNewNames when it followed the preset to new names).
std::string remade(const std::string& what, const std::string& bank, const std::string& sub,
                   const std::string& preset) {
  const std::string made = what == "preset"     ? "as a new preset"
                           : what == "sub-bank" ? "in a new sub-bank"
                                                : "in a new bank";
  const std::string removed = what == "preset" ? "this preset" : "this preset's " + what;
  return "Another program has removed " + removed + " meanwhile. The sound was saved " + made + ": " +
         named(bank, sub, preset) + ".";
}

constexpr const char* kRefused = "1 Another program has removed or renamed this entry meanwhile. Nothing was replaced.";

TEST(SavedEntryProcessesTest, ASaveLandsOnlyOnThePresetItLoadedWhereverAnotherHostPutIt) {
  const Disk seeded = {{"Default1/Default0/Default0", "0.1010"},
                       {"Default1/Default0/Default1", "0.1020"},
                       {"Default1/Keep/Keep0", "0.1040"},
                       {"Other/Default0/Default0", "0.1030"}};
  struct Case {
    const char* what;
    std::vector<std::string> byB;  // each answered "0"
    bool renameFirst;              // A asks to rename its preset to "Mine" before it saves
    const char* namesAfterRefusal;
    std::string told;  // by A's save after its "0"
    const char* namesAfter;
    Disk disk;  // every preset after A's save
  };
  const Case cases[] = {
      {"bank renamed",
       {"select Default1 Default0 Default0", "rename-current 0 Zeta"},
       false,
       "",
       savedUnderNewNames("Zeta", "Default0", "Default0"),
       "Zeta/Default0/Default0",
       {{"Zeta/Default0/Default0", "0.2500"},
        {"Zeta/Default0/Default1", "0.1020"},
        {"Zeta/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"preset renamed",
       {"select Default1 Default0 Default0", "rename-current 2 Zed"},
       false,
       "",
       savedUnderNewNames("Default1", "Default0", "Zed"),
       "Default1/Default0/Zed",
       {{"Default1/Default0/Zed", "0.2500"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"preset deleted",
       {"delete Default1 Default0 Default0"},
       false,
       "",
       remade("preset", "Default1", "Default0", "Default0"),
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"bank renamed to Moved, its name given to another bank",
       {"select Default1 Default0 Default0", "rename-current 0 Moved", "select Other Default0 Default0",
        "rename-current 0 Default1"},
       false,
       "",
       savedUnderNewNames("Moved", "Default0", "Default0"),
       "Moved/Default0/Default0",
       {{"Moved/Default0/Default0", "0.2500"},
        {"Moved/Default0/Default1", "0.1020"},
        {"Moved/Keep/Keep0", "0.1040"},
        {"Default1/Default0/Default0", "0.1030"}}},
      {"preset renamed, its name given to its neighbour",
       {"select Default1 Default0 Default0", "rename-current 2 Zed", "select Default1 Default0 Default1",
        "rename-current 2 Default0"},
       false,
       "",
       savedUnderNewNames("Default1", "Default0", "Zed"),
       "Default1/Default0/Zed",
       {{"Default1/Default0/Zed", "0.2500"},
        {"Default1/Default0/Default0", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"sub-bank deleted",
       {"delete Default1 Default0"},
       false,
       "",
       remade("sub-bank", "Default1", "Default0", "Default0"),
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"}, {"Default1/Keep/Keep0", "0.1040"}, {"Other/Default0/Default0", "0.1030"}}},
      {"bank deleted",
       {"delete Default1"},
       false,
       "",
       remade("bank", "Default1", "Default0", "Default0"),
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"}, {"Other/Default0/Default0", "0.1030"}}},
      {"bank deleted, its name given to another bank",
       {"delete Default1", "select Other Default0 Default0", "rename-current 0 Default1"},
       false,
       "",
       remade("bank", "Default10", "Default0", "Default0"),
       "Default10/Default0/Default0",
       {{"Default10/Default0/Default0", "0.2500"}, {"Default1/Default0/Default0", "0.1030"}}},
      // A rename refused: A stays on its preset, under the names it bears
      // now, and its next plain save lands there.
      {"bank renamed, then A's rename refused",
       {"select Default1 Default0 Default0", "rename-current 0 Zeta"},
       true,
       "Zeta/Default0/Default0",
       "",
       "Zeta/Default0/Default0",
       {{"Zeta/Default0/Default0", "0.2500"},
        {"Zeta/Default0/Default1", "0.1020"},
        {"Zeta/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"preset renamed, then A's rename refused",
       {"select Default1 Default0 Default0", "rename-current 2 Zed"},
       true,
       "Default1/Default0/Zed",
       "",
       "Default1/Default0/Zed",
       {{"Default1/Default0/Zed", "0.2500"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"preset deleted, then A's rename refused",
       {"delete Default1 Default0 Default0"},
       true,
       "Default1/Default0/Default0",
       remade("preset", "Default1", "Default0", "Default0"),
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
  };
  for (const auto& [c, marks] : withEveryFolderMarks(cases)) {
    SCOPED_TRACE(std::string(c.what) + ", folders told apart by " + marks.what);
    TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
    buildTwoHostLibrary(data);  // A's preset, a neighbour, a sub-bank beside them, a namesake
    ASSERT_EQ(presetsOnDisk(data), seeded);

    TwoPeerHosts hosts(marks.options);
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    ASSERT_NO_FATAL_FAILURE(hosts.byB(c.byB));
    if (c.renameFirst) {
      EXPECT_EQ(hosts.a.ask("rename-current 2 Mine"), kRefused);
      EXPECT_EQ(hosts.a.ask("names"), c.namesAfterRefusal) << "the refusal moved A's session";
    }
    EXPECT_EQ(hosts.a.ask("save 0.25"), c.told.empty() ? std::string("0") : "0 " + c.told);
    EXPECT_EQ(hosts.a.ask("names"), c.namesAfter);
    EXPECT_EQ(presetsOnDisk(data), c.disk);
  }
}

// A host that takes up another's changes (as its editor does every few
// idles) follows its preset there: its names and its place in the lists
// are the preset's new ones, which its editor shows and its next save keeps
// without a word.
TEST(SavedEntryProcessesTest, AHostTakingUpAnothersChangesFollowsItsPreset) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;  // each answered "0"
    const char* namesAfter;
    Disk disk;  // every preset after A's save
  };
  const Case cases[] = {
      {"bank renamed",
       {"select Default1 Default0 Default0", "rename-current 0 Zeta"},
       "Zeta/Default0/Default0",
       {{"Zeta/Default0/Default0", "0.2500"},
        {"Zeta/Default0/Default1", "0.1020"},
        {"Zeta/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"preset renamed",
       {"select Default1 Default0 Default0", "rename-current 2 Zed"},
       "Default1/Default0/Zed",
       {{"Default1/Default0/Zed", "0.2500"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"bank renamed to Moved, its name given to another bank",
       {"select Default1 Default0 Default0", "rename-current 0 Moved", "select Other Default0 Default0",
        "rename-current 0 Default1"},
       "Moved/Default0/Default0",
       {{"Moved/Default0/Default0", "0.2500"},
        {"Moved/Default0/Default1", "0.1020"},
        {"Moved/Keep/Keep0", "0.1040"},
        {"Default1/Default0/Default0", "0.1030"}}},
  };
  for (const auto& [c, marks] : withEveryFolderMarks(cases)) {
    SCOPED_TRACE(std::string(c.what) + ", folders told apart by " + marks.what);
    TestDataFolder data;
    buildTwoHostLibrary(data);
    TwoPeerHosts hosts(marks.options);
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    ASSERT_NO_FATAL_FAILURE(hosts.byB(c.byB));
    ASSERT_EQ(hosts.a.ask("sync"), "synced");
    EXPECT_EQ(hosts.a.ask("names"), c.namesAfter);
    EXPECT_EQ(hosts.a.ask("where"), c.namesAfter);
    EXPECT_EQ(hosts.a.ask("save 0.25"), "0");
    EXPECT_EQ(presetsOnDisk(data), c.disk);
  }
}

// A save that made A's preset again (another host had removed it) makes the
// new preset A's own: the next save goes into it, quietly, and stores no
// further copy.
TEST(SavedEntryProcessesTest, TheSaveAfterOneThatMadeThePresetAgainGoesIntoTheNewPreset) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;  // each answered "0"
    std::string toldFirst;         // by A's first save after its "0"
    Disk disk;                     // every preset after A's second save
  };
  const Case cases[] = {
      {"preset deleted",
       {"delete Default1 Default0 Default0"},
       remade("preset", "Default1", "Default0", "Default0"),
       {{"Default1/Default0/Default0", "0.3000"},
        {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Keep/Keep0", "0.1040"},
        {"Other/Default0/Default0", "0.1030"}}},
      {"sub-bank deleted",
       {"delete Default1 Default0"},
       remade("sub-bank", "Default1", "Default0", "Default0"),
       {{"Default1/Default0/Default0", "0.3000"}, {"Default1/Keep/Keep0", "0.1040"}, {"Other/Default0/Default0", "0.1030"}}},
      {"bank deleted, its name given to another bank",
       {"delete Default1", "select Other Default0 Default0", "rename-current 0 Default1"},
       remade("bank", "Default10", "Default0", "Default0"),
       {{"Default10/Default0/Default0", "0.3000"}, {"Default1/Default0/Default0", "0.1030"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    buildTwoHostLibrary(data);
    TwoPeerHosts hosts;
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    ASSERT_NO_FATAL_FAILURE(hosts.byB(c.byB));
    ASSERT_EQ(hosts.a.ask("save 0.25"), "0 " + c.toldFirst);
    EXPECT_EQ(hosts.a.ask("save 0.30"), "0") << "the second save did not go into the preset the first one made";
    EXPECT_EQ(presetsOnDisk(data), c.disk);
  }
}

}  // namespace
}  // namespace saved_entry_test
