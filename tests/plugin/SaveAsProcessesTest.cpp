// Two hosts on one data folder, each the plug-in driven by the peer program
// (PluginLibraryPeer.cpp). Host B renames, swaps, deletes and saves while
// host A's lists still show the library as it was (A's editor has not
// taken up B's changes yet), or after A took them up:
// - A's "Save As" over a preset chosen in its menu, or as a new preset of a
//   chosen sub-bank or a new sub-bank of a chosen bank, writes into the
//   entry the menu showed, wherever and under whatever names B put it (and
//   says so), or, when B removed it, replaces nothing and says so;
// - A's "Save As" into "this" sub-bank or bank, which B removed, stores
//   nothing anywhere else (no entry in the bank or sub-bank that took its
//   place, no entry named "Error") and says so;
// - B's rename of a preset it stands on without an edit of its own keeps
//   the sound A saved there; an edit followed by a rename stores the edit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/FolderMarks.h"
#include "tests/plugin/PresetsOnDisk.h"
#include "tests/plugin/TwoHostExpectations.h"
#include "tests/plugin/TwoPeerHosts.h"

// A namespace of its own: the suite's files are built as one.
namespace save_as_test {
namespace {

using lumo::testing::presetsOnDisk;
using lumo::testing::TestDataFolder;
using Disk = lumo::testing::PresetsOnDisk;
using namespace lumo::testing::two_hosts;

// Default1 { Default0: Default0 0.101, Default1 0.102, Default2 0.105; Keep: Keep0 0.104 },
// Other { Default0: Default0 0.103 }.
const Disk kBuilt = {{"Default1/Default0/Default0", "0.1010"}, {"Default1/Default0/Default1", "0.1020"},
                     {"Default1/Default0/Default2", "0.1050"}, {"Default1/Keep/Keep0", "0.1040"},
                     {"Other/Default0/Default0", "0.1030"}};

struct BuiltLibrary {
  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  BuiltLibrary() { buildTwoHostLibraryWithThirdPreset(data); }
};

struct Hosts : BuiltLibrary, lumo::testing::TwoPeerHosts {
  explicit Hosts(const std::vector<std::string>& options = {}) : TwoPeerHosts(options) {}
  // B takes these steps, each answered with a success ("0", or "0 " and what it made).
  void byB(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      const std::string answer = b.ask(step);
      ASSERT_TRUE(answer == "0" || answer.rfind("0 ", 0) == 0) << step << ": " << answer;
    }
  }
};

std::string savedInto(const std::string& bank, const std::string& sub, const std::string& preset) {
  return "done " + savedUnderNewNames(bank, sub, preset);
}

// What B does.
const std::vector<std::string> kPresetsSwapped = {
    "select Default1 Default0 Default0", "rename-current 2 Tmp",     "select Default1 Default0 Default1",
    "rename-current 2 Default0",         "select Default1 Default0 Tmp", "rename-current 2 Default1"};
const std::vector<std::string> kSubBanksSwapped = {
    "select Default1 Default0 Default0", "rename-current 1 Tmp",    "select Default1 Keep Keep0",
    "rename-current 1 Default0",         "select Default1 Tmp Default0", "rename-current 1 Keep"};
const std::vector<std::string> kBanksSwapped = {
    "select Default1 Default0 Default0", "rename-current 0 Tmp",    "select Other Default0 Default0",
    "rename-current 0 Default1",         "select Tmp Default0 Default0", "rename-current 0 Other"};

// A's menus still show the library as A read it (A has not taken up B's
// changes); A picks an entry in them.
TEST(SaveAsProcessesTest, SaveAsIntoAnEntryChosenInAListGoesToTheEntryTheListShowed) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;
    const char* byA;
    std::string answer;
    Disk disk;
  };
  const Case cases[] = {
      {"over a preset whose name B swapped with its neighbour's", kPresetsSwapped,
       "save-as Default1 Default0 Default1 0.25", savedInto("Default1", "Default0", "Default0"),
       with(kBuilt, {{"Default1/Default0/Default0", "0.2500"}, {"Default1/Default0/Default1", "0.1010"}})},
      {"over a preset B renamed, a new preset taking its name",
       {"select Default1 Default0 Default1", "rename-current 2 Moved", "save-new Default1 Default0 0.3"},
       "save-as Default1 Default0 Default1 0.25", savedInto("Default1", "Default0", "Moved"),
       with(kBuilt, {{"Default1/Default0/Moved", "0.2500"}, {"Default1/Default0/Default1", "0.3000"}})},
      {"over a preset whose sub-bank B renamed", {"select Default1 Default0 Default0", "rename-current 1 Moved"},
       "save-as Default1 Default0 Default1 0.25", savedInto("Default1", "Moved", "Default1"),
       with(kBuilt, {{"Default1/Default0/Default0", ""},
                     {"Default1/Default0/Default1", ""},
                     {"Default1/Default0/Default2", ""},
                     {"Default1/Moved/Default0", "0.1010"},
                     {"Default1/Moved/Default1", "0.2500"},
                     {"Default1/Moved/Default2", "0.1050"}})},
      {"over a preset whose bank B renamed, giving its name to the other bank", kBankRenamedItsNameGiven,
       "save-as Default1 Default0 Default1 0.25", savedInto("Moved", "Default0", "Default1"),
       {{"Moved/Default0/Default0", "0.1010"}, {"Moved/Default0/Default1", "0.2500"},
        {"Moved/Default0/Default2", "0.1050"}, {"Moved/Keep/Keep0", "0.1040"},
        {"Default1/Default0/Default0", "0.1030"}}},
      {"over a preset B deleted", {"delete Default1 Default0 Default1"}, "save-as Default1 Default0 Default1 0.25",
       "done Another program has removed this preset meanwhile. Nothing was replaced.",
       with(kBuilt, {{"Default1/Default0/Default1", ""}})},
      {"over a preset whose sub-bank B deleted", {"delete Default1 Default0"},
       "save-as Default1 Default0 Default1 0.25",
       "done Another program has removed this preset's sub-bank meanwhile. Nothing was replaced.",
       {{"Default1/Keep/Keep0", "0.1040"}, {"Other/Default0/Default0", "0.1030"}}},
      {"over a preset whose bank B deleted", {"delete Default1"}, "save-as Default1 Default0 Default1 0.25",
       "done Another program has removed this preset's bank meanwhile. Nothing was replaced.",
       {{"Other/Default0/Default0", "0.1030"}}},
      {"as a new preset of a sub-bank whose name B swapped with its neighbour's", kSubBanksSwapped,
       "save-as Default1 Keep new 0.25",
       "done Another program has renamed this sub-bank meanwhile. The sound was saved there: " +
           named("Default1", "Default0", "Default0") + ".",
       {{"Default1/Keep/Default0", "0.1010"}, {"Default1/Keep/Default1", "0.1020"},
        {"Default1/Keep/Default2", "0.1050"}, {"Default1/Default0/Keep0", "0.1040"},
        {"Default1/Default0/Default0", "0.2500"}, {"Other/Default0/Default0", "0.1030"}}},
      {"as a new preset of a sub-bank B deleted", {"delete Default1 Keep"}, "save-as Default1 Keep new 0.25",
       "done Another program has removed this sub-bank meanwhile. Nothing was replaced.",
       with(kBuilt, {{"Default1/Keep/Keep0", ""}})},
      {"as a new sub-bank of a bank whose name B swapped with the other's", kBanksSwapped, "save-as Other new - 0.25",
       "done Another program has renamed this bank meanwhile. The sound was saved there: " +
           named("Default1", "Default1", "Default0") + ".",
       {{"Other/Default0/Default0", "0.1010"}, {"Other/Default0/Default1", "0.1020"},
        {"Other/Default0/Default2", "0.1050"}, {"Other/Keep/Keep0", "0.1040"},
        {"Default1/Default0/Default0", "0.1030"}, {"Default1/Default1/Default0", "0.2500"}}},
  };
  for (const auto& [c, marks] : lumo::testing::withEveryFolderMarks(cases)) {
    SCOPED_TRACE(std::string(c.what) + ", folders told apart by " + marks.what);
    Hosts hosts(marks.options);
    ASSERT_EQ(presetsOnDisk(hosts.data), kBuilt);
    ASSERT_NO_FATAL_FAILURE(hosts.byB(c.byB));
    EXPECT_EQ(hosts.a.ask(c.byA), c.answer);
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
  }
}

// Where the file system keeps no mark of a folder's making, a folder is
// vouched for by its name file, which a rename replaces: a preset another
// host renamed (or gave a neighbour's name) cannot be told from another
// preset, so nothing is replaced, never the preset that now bears its name.
TEST(SaveAsProcessesTest, WithoutFolderMarksARenamedChosenPresetIsNeverTakenForAnother) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;
    Disk disk;
  };
  const Case cases[] = {
      {"names swapped with its neighbour's", kPresetsSwapped,
       with(kBuilt, {{"Default1/Default0/Default0", "0.1020"}, {"Default1/Default0/Default1", "0.1010"}})},
      {"renamed, a new preset taking its name",
       {"select Default1 Default0 Default1", "rename-current 2 Moved", "save-new Default1 Default0 0.3"},
       with(kBuilt, {{"Default1/Default0/Moved", "0.1020"}, {"Default1/Default0/Default1", "0.3000"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts({"--without-birth-times", "--without-generations"});
    ASSERT_NO_FATAL_FAILURE(hosts.byB(c.byB));
    // B's first saves rewrote the name files of the preset's sub-bank and
    // bank too: which level A is told is gone depends on them.
    const std::string answer = hosts.a.ask("save-as Default1 Default0 Default1 0.25");
    EXPECT_EQ(answer.rfind("done Another program has removed this preset", 0), 0u) << answer;
    EXPECT_NE(answer.find("Nothing was replaced."), std::string::npos) << answer;
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
  }
}

// A stands on an entry B deletes; A's editor takes up the change (its
// indices then name whatever took the entry's place, or nothing), and A's
// tool bar saves as a new entry of "this" sub-bank or bank, or over "this"
// preset.
TEST(SaveAsProcessesTest, SaveAsIntoThisEntryAnotherHostDeletedStoresNothingElsewhere) {
  struct Case {
    const char* what;
    const char* aStandsOn;
    const char* byB;
    const char* byA;
    std::string answer;
    Disk disk;
  };
  const Case cases[] = {
      {"a new preset of this sub-bank, deleted, the last of its bank", "Default1 Keep Keep0", "delete Default1 Keep",
       "toolbar-new 1 0.25", "1 Another program has removed this sub-bank meanwhile. Nothing was replaced.",
       with(kBuilt, {{"Default1/Keep/Keep0", ""}})},
      {"a new preset of this sub-bank, whose bank was deleted", "Default1 Default0 Default0", "delete Default1",
       "toolbar-new 1 0.25", "1 Another program has removed this sub-bank's bank meanwhile. Nothing was replaced.",
       {{"Other/Default0/Default0", "0.1030"}}},
      {"a new sub-bank of this bank, deleted", "Default1 Default0 Default0", "delete Default1", "toolbar-new 0 0.25",
       "1 Another program has removed this bank meanwhile. Nothing was replaced.",
       {{"Other/Default0/Default0", "0.1030"}}},
      {"over this preset, deleted", "Default1 Default0 Default0", "delete Default1 Default0 Default0",
       "toolbar-new 2 0.25", "done Another program has removed this preset meanwhile. Nothing was replaced.",
       with(kBuilt, {{"Default1/Default0/Default0", ""}})},
      {"a new preset of this sub-bank, this preset deleted", "Default1 Default0 Default0",
       "delete Default1 Default0 Default0", "toolbar-new 1 0.25", "0",
       with(kBuilt, {{"Default1/Default0/Default0", "0.2500"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    ASSERT_EQ(hosts.a.ask(std::string("select ") + c.aStandsOn), "0");
    ASSERT_NO_FATAL_FAILURE(hosts.byB({c.byB}));
    ASSERT_EQ(hosts.a.ask("sync"), "synced");
    EXPECT_EQ(hosts.a.ask(c.byA), c.answer);
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
  }
}

// A saves a new sound into a preset B stands on; B renames that preset, its
// sub-bank or its bank (as its tool bar's name fields do: the new name,
// then a save), with or without taking up A's change first.
TEST(SaveAsProcessesTest, ARenameWithoutAnEditOfItsOwnKeepsTheSoundOnDisk) {
  struct Case {
    const char* what;
    int level;
    bool bSyncsFirst;
    const char* bEdits;  // a volume B sets before the rename, or null
    std::string renamed;
    std::string volume;
    // A sound B saved there itself before A's save, or null.
    const char* bSavedBefore = nullptr;
  };
  const Case cases[] = {
      {"the preset renamed", 2, false, nullptr, "Default1/Default0/New", "0.2500"},
      // What B holds is what it stored last, not an edit of its own.
      {"the preset renamed after B's own save", 2, false, nullptr, "Default1/Default0/New", "0.2500", "0.2"},
      {"the preset renamed, A's save taken up", 2, true, nullptr, "Default1/Default0/New", "0.2500"},
      {"its sub-bank renamed", 1, false, nullptr, "Default1/New/Default0", "0.2500"},
      {"its sub-bank renamed, A's save taken up", 1, true, nullptr, "Default1/New/Default0", "0.2500"},
      {"its bank renamed", 0, false, nullptr, "New/Default0/Default0", "0.2500"},
      {"its bank renamed, A's save taken up", 0, true, nullptr, "New/Default0/Default0", "0.2500"},
      // The one host's rule: a rename saves the sound edited before it.
      {"the preset renamed after B's own edit", 2, false, "0.3", "Default1/Default0/New", "0.3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    ASSERT_EQ(hosts.b.ask("select Default1 Default0 Default0"), "0");
    if (c.bSavedBefore != nullptr) {
      ASSERT_EQ(hosts.b.ask(std::string("save ") + c.bSavedBefore), "0");
    }
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    ASSERT_EQ(hosts.a.ask("save 0.25"), "0");
    if (c.bSyncsFirst) {
      ASSERT_EQ(hosts.b.ask("sync"), "synced");
    }
    if (c.bEdits != nullptr) {
      ASSERT_EQ(hosts.b.ask(std::string("edit ") + c.bEdits), "edited");
    }
    EXPECT_EQ(hosts.b.ask("rename-current " + std::to_string(c.level) + " New"), "0");
    const Disk disk = presetsOnDisk(hosts.data);
    ASSERT_EQ(disk.count(c.renamed), 1u) << "the rename did not land";
    EXPECT_EQ(disk.at(c.renamed), c.volume);
    EXPECT_EQ(disk.size(), kBuilt.size());
  }
}

}  // namespace
}  // namespace save_as_test
