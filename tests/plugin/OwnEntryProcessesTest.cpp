// Two hosts on one data folder, each the plug-in driven by the peer program
// (PluginLibraryPeer.cpp). Host A stands on a preset (loaded, or named by a
// project's state it restored) while host B renames, moves or deletes that
// preset, its sub-bank or its bank and gives their names to other entries.
// What A's tool bar then does to "this preset", "this sub-bank" or "this
// bank" (delete, export, save, "Save As" into it) lands on A's own entry
// under the names it bears now, with a word to the user, or, when it is
// gone, on nothing; never on an entry that took its names or its place.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/model/ProgramRecord.h"

#include "tests/plugin/PresetsOnDisk.h"
#include "tests/plugin/TwoHostExpectations.h"
#include "tests/plugin/TwoPeerHosts.h"

// A namespace of its own: the suite's files are built as one.
namespace own_entry_test {
namespace {

using lumo::testing::presetsOnDisk;
using lumo::testing::TestDataFolder;
using Disk = lumo::testing::PresetsOnDisk;
using namespace lumo::testing::two_hosts;

// What B does to A's entry (besides kBankRenamedItsNameGiven).
const std::vector<std::string> kPresetRenamedItsNameGiven = {
    "select Default1 Default0 Default0", "rename-current 2 Old", "select Default1 Default0 Default1",
    "rename-current 2 Default0"};
const std::vector<std::string> kPresetDeletedItsNameGiven = {
    "delete Default1 Default0 Default0", "select Default1 Default0 Default1", "rename-current 2 Default0"};

// The disk after each of these, before A does anything.
const Disk kAfterPresetRenamed = {{"Default1/Default0/Old", "0.1010"},
                                  {"Default1/Default0/Default0", "0.1020"},
                                  {"Default1/Default0/Default2", "0.1050"},
                                  {"Default1/Keep/Keep0", "0.1040"},
                                  {"Other/Default0/Default0", "0.1030"}};
const Disk kAfterBankRenamed = {{"Moved/Default0/Default0", "0.1010"},
                                {"Moved/Default0/Default1", "0.1020"},
                                {"Moved/Default0/Default2", "0.1050"},
                                {"Moved/Keep/Keep0", "0.1040"},
                                {"Default1/Default0/Default0", "0.1030"}};
const Disk kAfterPresetDeleted = {{"Default1/Default0/Default0", "0.1020"},
                                  {"Default1/Default0/Default2", "0.1050"},
                                  {"Default1/Keep/Keep0", "0.1040"},
                                  {"Other/Default0/Default0", "0.1030"}};

// A data folder of its own with the library built in it: A's preset,
// Default1/Default0/Default0 (0.101), has two neighbours in its sub-bank, a
// sub-bank beside it and a namesake in the other bank.
struct BuiltLibrary {
  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  BuiltLibrary() { buildTwoHostLibraryWithThirdPreset(data); }
};

// Hosts A and B on a data folder of their own, built before they start.
struct Hosts : BuiltLibrary, lumo::testing::TwoPeerHosts {};

// A stands on its preset; B changes the library; A's tool bar deletes or
// saves into "this" preset, sub-bank or bank.
TEST(OwnEntryProcessesTest, TheToolBarActsOnTheEntryTheHostStandsOnWhereverAnotherHostPutIt) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;
    bool syncFirst;  // A takes up B's changes first, as its editor does every few idles
    const char* byA;
    std::string answer;
    Disk disk;
  };
  const Case cases[] = {
      {"preset renamed, its name given to its neighbour: delete this preset", kPresetRenamedItsNameGiven, false,
       "toolbar-delete 2",
       "done Another program has renamed this preset meanwhile. It was deleted under its new names: " +
           named("Default1", "Default0", "Old") + ".",
       without(kAfterPresetRenamed, {"Default1/Default0/Old"})},
      {"bank renamed, its name given to the other bank: delete this preset", kBankRenamedItsNameGiven, false,
       "toolbar-delete 2",
       "done Another program has renamed this preset's bank meanwhile. It was deleted under its new names: " +
           named("Moved", "Default0", "Default0") + ".",
       without(kAfterBankRenamed, {"Moved/Default0/Default0"})},
      {"bank renamed, its name given to the other bank: delete this sub-bank", kBankRenamedItsNameGiven, false,
       "toolbar-delete 1",
       "done Another program has renamed this sub-bank's bank meanwhile. It was deleted under its new names: " +
           named("Moved", "Default0") + ".",
       without(kAfterBankRenamed, {"Moved/Default0/Default0", "Moved/Default0/Default1", "Moved/Default0/Default2"})},
      {"bank renamed, its name given to the other bank: delete this bank", kBankRenamedItsNameGiven, false,
       "toolbar-delete 0",
       "done Another program has renamed this bank meanwhile. It was deleted under its new name: " + named("Moved") +
           ".",
       {{"Default1/Default0/Default0", "0.1030"}}},
      {"bank renamed, its name given to the other bank, taken up: delete this bank", kBankRenamedItsNameGiven, true,
       "toolbar-delete 0", "done", {{"Default1/Default0/Default0", "0.1030"}}},
      {"preset deleted, its name given to its neighbour: delete this preset", kPresetDeletedItsNameGiven, false,
       "toolbar-delete 2", "done Another program has removed this preset meanwhile. Nothing was deleted.",
       kAfterPresetDeleted},
      {"preset deleted, its name given to its neighbour, taken up: delete this preset", kPresetDeletedItsNameGiven,
       true, "toolbar-delete 2", "done Another program has removed this preset meanwhile. Nothing was deleted.",
       kAfterPresetDeleted},
      {"bank renamed, its name given to the other bank: save as a new preset of this sub-bank",
       kBankRenamedItsNameGiven, false, "toolbar-new 1 0.25",
       "0 Another program has renamed this sub-bank's bank meanwhile. The sound was saved there: " +
           named("Moved", "Default0", "Default3") + ".",
       with(kAfterBankRenamed, "Moved/Default0/Default3", "0.2500")},
      {"bank renamed, its name given to the other bank: save as a new sub-bank of this bank",
       kBankRenamedItsNameGiven, false, "toolbar-new 0 0.25",
       "0 Another program has renamed this bank meanwhile. The sound was saved there: " +
           named("Moved", "Default1", "Default0") + ".",
       with(kAfterBankRenamed, "Moved/Default1/Default0", "0.2500")},
      {"preset renamed, its name given to its neighbour: save as, over this preset", kPresetRenamedItsNameGiven,
       false, "toolbar-new 2 0.25",
       "done " + savedUnderNewNames("Default1", "Default0", "Old"),
       with(kAfterPresetRenamed, "Default1/Default0/Old", "0.2500")},
      {"preset deleted, its name given to its neighbour: save as, over this preset", kPresetDeletedItsNameGiven,
       false, "toolbar-new 2 0.25", "done Another program has removed this preset meanwhile. Nothing was replaced.",
       kAfterPresetDeleted},
      {"bank deleted: save as a new preset of this sub-bank", {"delete Default1"}, false, "toolbar-new 1 0.25",
       "1 Another program has removed this sub-bank's bank meanwhile. Nothing was replaced.",
       {{"Other/Default0/Default0", "0.1030"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    hosts.byB(c.byB);
    if (c.syncFirst) {
      ASSERT_EQ(hosts.a.ask("sync"), "synced");
    }
    EXPECT_EQ(hosts.a.ask(c.byA), c.answer);
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
  }
}

// The presets a bank file holds, by their names, with their volumes: its
// chunks are a 4-byte tag, a 2-byte big-endian length and the payload.
Disk presetsInBankFile(const std::string& bytes) {
  Disk found;
  std::string bank, sub, preset, parameter;
  for (std::size_t at = 0; at + 6 <= bytes.size();) {
    const std::string tag = bytes.substr(at, 4);
    const std::size_t length = std::size_t((unsigned char)bytes[at + 4]) << 8 | (unsigned char)bytes[at + 5];
    const std::string payload = bytes.substr(at + 6, length);
    at += 6 + length;
    if (tag == "BANK") bank = payload;
    else if (tag == "SBNK") sub = payload;
    else if (tag == "PRST") found[bank + "/" + sub + "/" + (preset = payload)] = "";
    else if (tag == "PARA") parameter = payload;
    else if (tag == "PARV" && parameter == "VOLUME")
      found[bank + "/" + sub + "/" + preset] = lumo::testing::volumeIn("VOLUME " + payload);
  }
  return found;
}

// The bank file holds the entry the host stands on, under its names now.
TEST(OwnEntryProcessesTest, TheToolBarExportsTheEntryTheHostStandsOn) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;
    int level;
    std::string answer;
    Disk inFile;
  };
  const Case cases[] = {
      {"preset renamed, its name given to its neighbour: export this preset", kPresetRenamedItsNameGiven, 2,
       "done Another program has renamed this preset meanwhile. It was exported under its new names: " +
           named("Default1", "Default0", "Old") + ".",
       {{"Default1/Default0/Old", "0.1010"}}},
      {"bank renamed, its name given to the other bank: export this bank", kBankRenamedItsNameGiven, 0,
       "done Another program has renamed this bank meanwhile. It was exported under its new name: " + named("Moved") +
           ".",
       {{"Moved/Default0/Default0", "0.1010"},
        {"Moved/Default0/Default1", "0.1020"},
        {"Moved/Default0/Default2", "0.1050"},
        {"Moved/Keep/Keep0", "0.1040"}}},
      {"preset deleted, its name given to its neighbour: export this preset", kPresetDeletedItsNameGiven, 2,
       "done Another program has removed this preset meanwhile. Nothing was exported.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    hosts.byB(c.byB);
    const juce::File file = hosts.data.file("exported.lumobank");
    EXPECT_EQ(hosts.a.ask("toolbar-export " + std::to_string(c.level) + " " + file.getFullPathName().toStdString()),
              c.answer);
    EXPECT_EQ(presetsInBankFile(lumo::testing::readBytes(file)), c.inFile);
  }
}

// A host reopens a project: the state it restores names A's preset. From
// then on it is as a host that loaded that preset.
TEST(OwnEntryProcessesTest, AHostRestoredFromAProjectActsOnTheEntryItsNamesNamed) {
  std::string project;
  {
    Hosts before;
    ASSERT_EQ(before.a.ask("select Default1 Default0 Default0"), "0");
    project = before.a.ask("chunk");
  }
  struct Case {
    const char* what;
    std::vector<std::string> byB;
    const char* byA;
    std::string answer;
    Disk disk;
  };
  const Case cases[] = {
      {"bank renamed, its name given to the other bank: save", kBankRenamedItsNameGiven, "save 0.25",
       "0 " + savedUnderNewNames("Moved", "Default0", "Default0"),
       with(kAfterBankRenamed, "Moved/Default0/Default0", "0.2500")},
      {"preset renamed, its name given to its neighbour: save", kPresetRenamedItsNameGiven, "save 0.25",
       "0 " + savedUnderNewNames("Default1", "Default0", "Old"),
       with(kAfterPresetRenamed, "Default1/Default0/Old", "0.2500")},
      {"preset renamed, its name given to its neighbour: delete this preset", kPresetRenamedItsNameGiven,
       "toolbar-delete 2",
       "done Another program has renamed this preset meanwhile. It was deleted under its new names: " +
           named("Default1", "Default0", "Old") + ".",
       without(kAfterPresetRenamed, {"Default1/Default0/Old"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosts hosts;
    // A stands elsewhere (its start-up preset) until the project is restored.
    ASSERT_NE(hosts.a.ask("restore " + project), "unknown command");
    ASSERT_EQ(hosts.a.ask("names"), "Default1/Default0/Default0");
    hosts.byB(c.byB);
    EXPECT_EQ(hosts.a.ask(c.byA), c.answer);
    EXPECT_EQ(presetsOnDisk(hosts.data), c.disk);
  }
}

// A state whose preset position (a value the host may have automated)
// names another preset of the sub-bank than its names: the tool bar then
// shows that preset, and its delete takes the preset it shows.
TEST(OwnEntryProcessesTest, ADeleteWhereAStateStandsOnAnotherPresetThanItsNamesTakesThePresetShown) {
  std::string project;
  {
    Hosts before;
    ASSERT_EQ(before.a.ask("select Default1 Default0 Default0"), "0");
    project = before.a.ask("chunk");
  }
  // The third preset of three: 2 / 3.
  const float third = 2.0f / 3.0f;
  char hex[9];
  unsigned char bytes[4];
  std::memcpy(bytes, &third, sizeof bytes);
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
  project.replace(2 * offsetof(lumo::plugin::ProgramRecord, presetPosition), 8, hex);
  Hosts hosts;
  ASSERT_NE(hosts.a.ask("restore " + project), "unknown command");
  ASSERT_EQ(hosts.a.ask("names"), "Default1/Default0/Default0");
  ASSERT_EQ(hosts.a.ask("where"), "Default1/Default0/Default2");
  EXPECT_EQ(hosts.a.ask("toolbar-delete 2"), "done");
  const Disk left = {{"Default1/Default0/Default0", "0.1010"},
                     {"Default1/Default0/Default1", "0.1020"},
                     {"Default1/Keep/Keep0", "0.1040"},
                     {"Other/Default0/Default0", "0.1030"}};
  EXPECT_EQ(presetsOnDisk(hosts.data), left);
}

// Restoring a project while another host keeps the library (a change under
// way, a host stopped in a debugger) does not wait for it; the preset the
// names name is taken once the library is free, and the save goes there.
TEST(OwnEntryProcessesTest, ARestoreBesideAHostKeepingTheLibraryDoesNotWaitForIt) {
  std::string project;
  {
    Hosts before;
    ASSERT_EQ(before.a.ask("select Default1 Default0 Default0"), "0");
    project = before.a.ask("chunk");
  }
  Hosts hosts;
  ASSERT_EQ(hosts.b.ask("hold"), "held");
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_NE(hosts.a.ask("restore " + project), "unknown command");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  // A change waits 10 s for another process; the restore not at all.
  EXPECT_LT(took, 5.0) << "the restore waited for the other host";
  ASSERT_EQ(hosts.b.ask("release"), "released");
  EXPECT_EQ(hosts.a.ask("save 0.25"), "0");
  const Disk saved = {{"Default1/Default0/Default0", "0.2500"},
                      {"Default1/Default0/Default1", "0.1020"},
                      {"Default1/Default0/Default2", "0.1050"},
                      {"Default1/Keep/Keep0", "0.1040"},
                      {"Other/Default0/Default0", "0.1030"}};
  EXPECT_EQ(presetsOnDisk(hosts.data), saved);
}

}  // namespace
}  // namespace own_entry_test
