// Two hosts on one data folder, each the plug-in driven by the peer program
// (PluginLibraryPeer.cpp). Host A reopens a project: the state it restores
// names A's preset. Host B keeps the library busy at that moment (longer
// than A's preset worker waits for it), or is stopped in the middle of a
// rename, or the names name no entry yet; afterwards B renames entries and
// gives their names to others. A's save, delete and export then act on the
// entry the names named when the state was set (under the names it bears
// now, with a word to the user), or, where that cannot be known for
// certain, as for a removed entry: the save makes a new entry, a delete or
// export does nothing, and the user is told. Never on an entry that took
// the names later.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/PresetsOnDisk.h"
#include "tests/plugin/TwoHostExpectations.h"
#include "tests/plugin/TwoPeerHosts.h"
#include "tests/support/LibraryTree.h"

// A namespace of its own: the suite's files are built as one.
namespace restored_entry_test {
namespace {

using lumo::testing::presetsOnDisk;
using lumo::testing::TestDataFolder;
using Disk = lumo::testing::PresetsOnDisk;
using namespace lumo::testing::two_hosts;

// The library of the two-host tests (PresetsOnDisk.h): A's preset
// Default1/Default0/Default0 (0.101), its neighbour Default1 (0.102), a
// sub-bank Keep (Keep0, 0.104), and Other/Default0/Default0 (0.103).
struct BuiltLibrary {
  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  BuiltLibrary() { lumo::testing::buildTwoHostLibrary(data); }
};
struct Hosts : BuiltLibrary, lumo::testing::TwoPeerHosts {};

// The disk once B renamed A's bank and gave its name to the other bank
// (kBankRenamedItsNameGiven).
const Disk kAfterBankRenamed = {{"Moved/Default0/Default0", "0.1010"},
                                {"Moved/Default0/Default1", "0.1020"},
                                {"Moved/Keep/Keep0", "0.1040"},
                                {"Default1/Default0/Default0", "0.1030"}};

// The state of a host standing on A's preset: the project A reopens.
std::string projectOnAsPreset() {
  BuiltLibrary before;
  lumo::testing::TwoPeerHosts hosts;
  EXPECT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
  return hosts.a.ask("chunk");
}

// The same state naming other entries: its library path ("bank/sub/preset"
// at byte 592 of the record, 98 bytes) replaced.
std::string withLibraryPath(std::string hexChunk, const std::string& path) {
  constexpr std::size_t kAt = 592, kSize = 98;
  std::string hex;
  for (std::size_t k = 0; k < kSize; ++k) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", k < path.size() ? static_cast<unsigned char>(path[k]) : 0u);
    hex += digits;
  }
  hexChunk.replace(2 * kAt, 2 * kSize, hex);
  return hexChunk;
}

// The bank level of the tree as a stopped host left it: a folder moved
// aside in passing (not P<number>), else whether a bank bears the name of
// A's bank, Default1.
enum class TreeAtTheRestore { InPassing, NamedByTheState, NotNamed };
TreeAtTheRestore treeAt(const TestDataFolder& data) {
  bool named = false;
  for (const juce::File& folder : data.file("save").findChildFiles(juce::File::findDirectories, false, "*")) {
    const juce::String name = folder.getFileName();
    if (!name.startsWith("P") || !name.substring(1).containsOnly("0123456789") || name.length() < 2)
      return TreeAtTheRestore::InPassing;
    named = named || lumo::testing::nameIn(folder.getChildFile("NomPreset")) == "Default1";
  }
  return named ? TreeAtTheRestore::NamedByTheState : TreeAtTheRestore::NotNamed;
}

// What A asks after the restore, its answer, and every preset on disk after.
struct Case {
  const char* what;
  const char* byA;
  std::string answer;
  Disk disk;
};

constexpr const char* kNamedNothing =
    "The preset this sound's state names was not in the library when the state was restored.";
constexpr const char* kUncertain =
    "When this sound's state was restored, the preset its names name could not be told for certain: another "
    "program was changing the library, or the names fit more than one entry.";

// The library is busy as A restores the project: B keeps its lock file
// (as a long change does, or a host stopped in a debugger) longer than A's
// preset worker waits for it, or another thread of A holds A's library (as
// a save waiting for another process does). Then B renames A's bank and
// gives its name to the other bank. A's save and delete go to A's preset
// under its new names.
TEST(RestoredEntryProcessesTest, ARestoreBesideABusyLibraryActsOnTheEntryItsNamesNamedThen) {
  const std::string project = projectOnAsPreset();
  // Each step: the host, its command and its answer; "renames" stands for
  // B's renames.
  struct Step {
    char host;
    std::string command, answer;
  };
  const Step restore{'a', "restore " + project, ""}, renames{'b', "renames", ""};
  struct Busy {
    const char* what;
    std::vector<Step> steps;
  };
  const Busy ways[] = {
      {"B keeps the library's lock file past A's worker's wait",
       {{'b', "hold", "held"}, restore, {'a', "await-worker", "idle"}, {'b', "release", "released"}, renames}},
      {"a thread of A holds A's library",
       {{'a', "hold-library", "held library"}, restore, renames, {'a', "release-library", "released library"},
        {'a', "await-worker", "idle"}}},
  };
  const Case cases[] = {
      {"save", "save 0.25",
       "0 " + savedUnderNewNames("Moved", "Default0", "Default0"),
       with(kAfterBankRenamed, "Moved/Default0/Default0", "0.2500")},
      {"delete this preset", "toolbar-delete 2",
       "done Another program has renamed this preset's bank meanwhile. It was deleted under its new names: " +
           named("Moved", "Default0", "Default0") + ".",
       without(kAfterBankRenamed, {"Moved/Default0/Default0"})},
  };
  for (const Busy& busy : ways)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(busy.what) + ": " + c.what);
      Hosts hosts;
      for (const Step& step : busy.steps) {
        if (step.command == "renames") {
          hosts.byB(kBankRenamedItsNameGiven);
          continue;
        }
        const std::string answer = (step.host == 'a' ? hosts.a : hosts.b).ask(step.command);
        if (step.answer.empty()) ASSERT_NE(answer, "unknown command");
        else ASSERT_EQ(answer, step.answer);
      }
      ASSERT_EQ(hosts.a.ask("names"), "Default1/Default0/Default0");
      EXPECT_EQ(hosts.a.ask(c.byA), c.answer);
      EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
    }
}

// B is stopped in the middle of renaming A's bank to Zeta (at every step
// of it: name files replaced, folders renumbered) when A restores the
// project; it goes on later and gives the name to the other bank. A's save
// goes to A's preset, under its new names, where the names named it when
// the state was set; where they named nothing by then, or the tree could
// not be read for certain in the middle of the change, it makes a new bank
// and says why. No preset is overwritten.
TEST(RestoredEntryProcessesTest, ARestoreBesideAHostStoppedInARenameOverwritesNothing) {
  const std::string project = projectOnAsPreset();
  int renames = 0;
  {
    // How many renames (folder moves, name files replaced) B's rename makes.
    Hosts hosts;
    ASSERT_EQ(hosts.b.ask("select Default1 Default0 Default0"), "0");
    const int before = std::stoi(hosts.b.ask("renames-made"));
    ASSERT_EQ(hosts.b.ask("rename-current 0 Zeta"), "0");
    renames = std::stoi(hosts.b.ask("renames-made")) - before;
  }
  ASSERT_GT(renames, 1);
  const Disk afterB = {{"Zeta/Default0/Default0", "0.1010"},
                       {"Zeta/Default0/Default1", "0.1020"},
                       {"Zeta/Keep/Keep0", "0.1040"},
                       {"Default1/Default0/Default0", "0.1030"}};
  const std::string followedToZeta =
      "0 " + savedUnderNewNames("Zeta", "Default0", "Default0");
  const std::string savedInANewBank =
      " The sound was saved in a new bank: " + named("Default10", "Default0", "Default0") + ".";
  for (int stop = 1; stop <= renames; ++stop) {
    SCOPED_TRACE("B stopped after rename " + std::to_string(stop) + " of " + std::to_string(renames));
    Hosts hosts;
    ASSERT_EQ(hosts.b.ask("select Default1 Default0 Default0"), "0");
    ASSERT_EQ(hosts.b.ask("stop-after-renames " + std::to_string(stop)), "armed");
    hosts.b.send("rename-current 0 Zeta");
    ASSERT_TRUE(hosts.b.awaitItsStop()) << hosts.b.state();
    // What the disk shows as A restores: a bank folder B moved aside in
    // passing, or the names as B left them.
    const TreeAtTheRestore seen = treeAt(hosts.data);
    ASSERT_NE(hosts.a.ask("restore " + project), "unknown command");
    ASSERT_EQ(hosts.a.ask("await-worker"), "idle");
    hosts.b.resume();
    ASSERT_EQ(hosts.b.readLine(), "0");
    hosts.byB({"select Other Default0 Default0", "rename-current 0 Default1"});
    if (seen == TreeAtTheRestore::InPassing) {
      EXPECT_EQ(hosts.a.ask("save 0.25"), "0 " + std::string(kUncertain) + savedInANewBank);
      EXPECT_EQ(presetsOnDisk(hosts.data), with(afterB, "Default10/Default0/Default0", "0.2500"));
    } else if (seen == TreeAtTheRestore::NamedByTheState) {
      EXPECT_EQ(hosts.a.ask("save 0.25"), followedToZeta);
      EXPECT_EQ(presetsOnDisk(hosts.data), with(afterB, "Zeta/Default0/Default0", "0.2500"));
    } else {
      EXPECT_EQ(hosts.a.ask("save 0.25"), "0 " + std::string(kNamedNothing) + savedInANewBank);
      EXPECT_EQ(presetsOnDisk(hosts.data), with(afterB, "Default10/Default0/Default0", "0.2500"));
    }
  }
}

// The project's names name no entry when A restores it (the library is
// free): Zeta/Default0/Default1. Later B renames A's bank Default1 to Zeta,
// so that they name its preset Default1. A's save makes a new bank, its
// delete and export do nothing, and A is told.
TEST(RestoredEntryProcessesTest, NamesThatNamedNothingWhenRestoredNeverTakeAnEntryNamedSoLater) {
  const std::string project = withLibraryPath(projectOnAsPreset(), "Zeta/Default0/Default1");
  const Disk afterB = {{"Zeta/Default0/Default0", "0.1010"},
                       {"Zeta/Default0/Default1", "0.1020"},
                       {"Zeta/Keep/Keep0", "0.1040"},
                       {"Other/Default0/Default0", "0.1030"}};
  const Case cases[] = {
      {"save", "save 0.25",
       "0 " + std::string(kNamedNothing) + " The sound was saved in a new bank: " +
           named("Zeta0", "Default0", "Default1") + ".",
       with(afterB, "Zeta0/Default0/Default1", "0.2500")},
      {"delete this preset", "toolbar-delete 2", "done " + std::string(kNamedNothing) + " Nothing was deleted.",
       afterB},
      {"export this preset", "toolbar-export 2", "done " + std::string(kNamedNothing) + " Nothing was exported.",
       afterB},
      {"save as, over this preset", "toolbar-new 2 0.25", "done " + std::string(kNamedNothing) + " Nothing was replaced.",
       afterB},
      {"save as a new preset of this sub-bank", "toolbar-new 1 0.25",
       "1 The sub-bank this sound's state names was not in the library when the state was restored. Nothing was "
       "replaced.",
       afterB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    ASSERT_NE(hosts.a.ask("restore " + project), "unknown command");
    ASSERT_EQ(hosts.a.ask("names"), "Zeta/Default0/Default1");
    hosts.byB({"select Default1 Default0 Default0", "rename-current 0 Zeta"});
    // A takes up B's change, as its editor does: the tool bar shows Zeta's preset.
    ASSERT_EQ(hosts.a.ask("sync"), "synced");
    ASSERT_EQ(hosts.a.ask("where"), "Zeta/Default0/Default1");
    const juce::File exported = hosts.data.file("exported.lumobank");
    const std::string command = c.byA + std::string(c.byA == std::string("toolbar-export 2")
                                                        ? " " + exported.getFullPathName().toStdString()
                                                        : "");
    EXPECT_EQ(hosts.a.ask(command), c.answer);
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
    EXPECT_FALSE(exported.exists()) << "a preset was exported";
  }
}

}  // namespace
}  // namespace restored_entry_test
