// The bank library on a folder tree: queries with the "All" bank, unique
// names, creation, renames, deletions, bank order with folder renumbering
// and listener notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "tests/support/RecordingListener.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::RecordingListener;
using testing::TestDataFolder;

// Tests BankLibrary, which loads the bank tree under the data folder's save folder into lists of
// banks, sub-banks and presets. It keeps those lists and the folders in step through creation,
// rename, deletion and sorting. The index just past the real banks addresses a read-only "All"
// bank, which gathers presets from every bank by sub-bank name. Each test builds folders with
// LibraryTree before constructing the library, which reads them when built. Several tests then
// build a second library to show a change reached the disk. Listeners record which lists were
// announced as changed.
class BankLibraryTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();

  // A bank with one sub-bank "Main" holding one preset "Init".
  void addSimpleBank(int b, const std::string& name, bool factory = false) {
    tree.addBank(b, name, factory);
    tree.addSubBank(b, 0, "Main");
    tree.addPreset(b, 0, 0, "Init", "VOLUME 0.5\n");
  }

  // Counts only real banks, so "All" never appears.
  std::vector<std::string> bankNames(const BankLibrary& library) {
    std::vector<std::string> names;
    for (int32_t b = 0; b < library.realBankCount(); ++b) names.push_back(library.getBankName(b));
    return names;
  }
};

// With real banks 0..2, index 3 is "All", and 4 or -1 give "Error". Neither "All" nor a factory
// bank counts as a user bank. The three "Main" sub-banks merge into one "All" sub-bank of three
// presets. findBank compares case-sensitively.
TEST_F(BankLibraryTest, QueriesAnswerForRealBanksAllAndOutOfRange) {
  addSimpleBank(0, "A");
  addSimpleBank(1, "B", true);
  addSimpleBank(2, "C");
  BankLibrary library(&settings);
  EXPECT_EQ(library.realBankCount(), 3);
  EXPECT_EQ(library.bankCount(), 4);
  EXPECT_EQ(library.getBankName(3), "All");
  EXPECT_EQ(library.getBankName(4), "Error");
  EXPECT_EQ(library.getBankName(-1), "Error");
  EXPECT_FALSE(library.isUserBank(3));
  EXPECT_FALSE(library.isUserBank(1));
  EXPECT_TRUE(library.isUserBank(0));
  EXPECT_EQ(library.getSubBankCount(3), 1);
  EXPECT_EQ(library.getSubBankCount(4), 0);
  EXPECT_EQ(library.getPresetCount(3, 0), 3);
  EXPECT_EQ(library.getPresetCount(3, 1), 0);
  EXPECT_EQ(library.getPresetCount(0, 1), -1);
  EXPECT_EQ(library.getPresetCount(5, 0), -1);
  EXPECT_EQ(library.getPresetName(0, 0, 1), "Error");
  EXPECT_EQ(library.getSubBankName(0, 0), "Main");
  EXPECT_EQ(library.findBank("B"), 1);
  EXPECT_EQ(library.findBank("b"), -1);
}

// Names are made unique with a counter suffix: Pads and Pads0 exist, so Pads becomes Pads1. An
// empty sub-bank or bank name becomes Default0, and a second empty bank name becomes Default1.
// Listeners hear presets, subBanks and banks, in that order.
TEST_F(BankLibraryTest, CreatingABankBuildsItsTreeWithUniqueNames) {
  addSimpleBank(0, "Pads");
  addSimpleBank(1, "Pads0");
  BankLibrary library(&settings);
  RecordingListener listener;
  library.addListener(&listener);

  std::string bank = "Pads", sub = "", preset = "Saw";
  EXPECT_EQ(library.createBank(bank, sub, preset), 0);
  EXPECT_EQ(bank, "Pads1");
  EXPECT_EQ(sub, "Default0");
  EXPECT_EQ(preset, "Saw");
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"presets", "subBanks", "banks"}));
  EXPECT_EQ(tree.bankName(2), "Pads1");
  EXPECT_EQ(tree.subBankName(2, 0), "Default0");
  EXPECT_EQ(tree.presetName(2, 0, 0), "Saw");
  EXPECT_TRUE(tree.preset(2, 0, 0).getChildFile("Parametres").existsAsFile());
  EXPECT_EQ(tree.parameters(2, 0, 0), "");

  std::string empty, sub2 = "X", preset2 = "Y";
  ASSERT_EQ(library.createBank(empty, sub2, preset2), 0);
  EXPECT_EQ(empty, "Default0");
  std::string again, sub3 = "X", preset3 = "Y";
  ASSERT_EQ(library.createBank(again, sub3, preset3), 0);
  EXPECT_EQ(again, "Default1");
  // Banks stay sorted and their folders are renumbered, so the two Default banks come first on
  // disk too.
  EXPECT_EQ(bankNames(library), (std::vector<std::string>{"Default0", "Default1", "Pads", "Pads0", "Pads1"}));
  for (int b = 0; b < 5; ++b) EXPECT_EQ(tree.bankName(b), bankNames(library)[std::size_t(b)]);

  // Bank 2 is now Pads, whose Main already holds Init, so the new preset becomes Init0. With five
  // real banks, index 5 is "All" and 7 is out of range.
  std::string dup = "Init";
  EXPECT_EQ(library.createPreset(dup, 2, 0), 0);
  EXPECT_EQ(dup, "Init0");
  EXPECT_EQ(library.createPreset(dup, 7, 0), -1);
  EXPECT_EQ(library.createPreset(dup, 5, 0), -1);  // "All" is read-only
}

// A new bank, sub-bank or preset appears on disk whole, its preset file
// holding what the caller wrote under the entry's final names; when that
// writing fails, nothing of it is left, not even a hidden folder.
TEST_F(BankLibraryTest, NewEntriesAppearWholeWithTheirSound) {
  struct Case {
    const char* what;
    std::function<int32_t(BankLibrary&, const BankLibrary::PresetContent&)> create;
    int bank;            // where the new preset lands
    std::string header;  // its bank, sub-bank and preset names
  };
  const std::vector<Case> cases = {
      {"bank",
       [](BankLibrary& l, const BankLibrary::PresetContent& c) {
         std::string b = "New", s = "S", p = "P";
         return l.createBank(b, s, p, c);
       },
       1, "New/S/P"},
      {"sub-bank",
       [](BankLibrary& l, const BankLibrary::PresetContent& c) {
         std::string s = "Lead", p = "";
         return l.createSubBank(s, p, 0, c);
       },
       0, "A/Lead/Default0"},
      {"preset",
       [](BankLibrary& l, const BankLibrary::PresetContent& c) {
         std::string p = "Init";
         return l.createPreset(p, 0, 0, c);
       },
       0, "A/Main/Init0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.root().getChildFile("save").deleteRecursively();
    addSimpleBank(0, "A");
    BankLibrary library(&settings);
    const testing::TreeContents before = testing::bankFolders(data);

    // Writes part of a file and then reports failure, so the test can check that partial output is
    // removed.
    auto failing = [](CCPFileIO& file, const PresetTextHeader&) {
      static_cast<void>(file.write("VOLUME", 1, 6));
      return fileio::kWriteError;
    };
    EXPECT_NE(c.create(library, failing), 0);
    EXPECT_EQ(testing::bankFolders(data), before) << "nothing made, nothing left aside";
    // The pattern matches names that begin with a dot, so no such folder may remain.
    EXPECT_EQ(data.file("save").findChildFiles(juce::File::findDirectories, true, ".*").size(), 0);

    std::string named;
    // Records the names the writer receives, which must be the final, made-unique names such as
    // Default0 and Init0.
    auto sound = [&](CCPFileIO& file, const PresetTextHeader& names) {
      named = names.bankName + "/" + names.subBankName + "/" + names.presetName;
      return file.write("VOLUME 0.7\n", 1, 11);
    };
    ASSERT_EQ(c.create(library, sound), 0);
    EXPECT_EQ(named, c.header);
    // The sub-bank and preset names are cut out of the header between its slashes to locate the
    // new preset.
    const int32_t sub = library.bankAt(c.bank)->findSubBank(c.header.substr(c.header.find('/') + 1,
                                                                            c.header.rfind('/') - c.header.find('/') - 1));
    const int32_t preset = library.bankAt(c.bank)->subBankAt(sub)->findPreset(c.header.substr(c.header.rfind('/') + 1));
    EXPECT_EQ(tree.parameters(c.bank, sub, preset), "VOLUME 0.7\n");
  }
}

// Each name file ends in a NUL byte, and a factory bank's file also carries " FACTORY" after the
// name.
TEST_F(BankLibraryTest, RenamesRewriteNameFilesWithANulAndKeepOrder) {
  addSimpleBank(0, "Keys", true);
  addSimpleBank(1, "User");
  BankLibrary library(&settings);
  EXPECT_EQ(library.renameBank("Organ", 0), 0);
  EXPECT_EQ(tree.bankName(0), std::string("Organ FACTORY\0", 14));
  EXPECT_EQ(library.renamePreset("Zed", 1, 0, 0), 0);
  EXPECT_EQ(tree.presetName(1, 0, 0), std::string("Zed\0", 4));
  EXPECT_EQ(library.renameSubBank("Deep", 1, 0), 0);
  EXPECT_EQ(tree.subBankName(1, 0), std::string("Deep\0", 5));

  // A renamed bank that sorts elsewhere takes its folder along.
  EXPECT_EQ(library.renameBank("Aardvark", 1), 0);
  EXPECT_EQ(bankNames(library), (std::vector<std::string>{"Organ", "Aardvark"}));  // user never before factory
  EXPECT_EQ(library.renameBank("X", 9), -1);

  // A fresh library reads the names back without the NUL and still sees Organ as a factory bank.
  BankLibrary reloaded(&settings);
  EXPECT_EQ(bankNames(reloaded), (std::vector<std::string>{"Organ", "Aardvark"}));
  EXPECT_FALSE(reloaded.isUserBank(0));
  EXPECT_EQ(reloaded.getPresetName(1, 0, 0), "Zed");
}

// Factory banks sort before user banks, and each group sorts by byte order, so B and C precede a
// and b within their groups. Each folder follows its bank, as the sub-bank name stored inside it
// shows.
TEST_F(BankLibraryTest, BankOrderTable) {
  struct Bank {
    std::string name;
    bool factory;
  };
  struct Case {
    std::vector<Bank> banks;
    std::vector<std::string> sorted;
  };
  const std::vector<Case> cases = {
      {{{"Zeta", true}, {"Alpha", true}, {"Beta", false}}, {"Alpha", "Zeta", "Beta"}},
      {{{"Alpha", false}, {"Mid", true}}, {"Alpha", "Mid"}},
      {{{"Mid", false}, {"Alpha", true}}, {"Alpha", "Mid"}},
      {{{"b", false}, {"a", false}, {"C", true}, {"B", true}}, {"B", "C", "a", "b"}},
  };
  for (const Case& c : cases) {
    // Each case gets its own data folder, so banks from earlier cases do not mix in.
    TestDataFolder caseData;
    LibraryTree caseTree(caseData);
    for (std::size_t b = 0; b < c.banks.size(); ++b) {
      caseTree.addBank(int(b), c.banks[b].name, c.banks[b].factory);
      caseTree.addSubBank(int(b), 0, c.banks[b].name + "-sub");
      caseTree.addPreset(int(b), 0, 0, "p");
    }
    BankLibrary library(&settings);
    library.sortBanks();
    EXPECT_EQ(bankNames(library), c.sorted);
    for (std::size_t b = 0; b < c.sorted.size(); ++b) {
      EXPECT_EQ(library.bankAt(int32_t(b))->index, int32_t(b));
      EXPECT_EQ(caseTree.subBankName(int(b), 0), c.sorted[b] + "-sub");
    }
  }
}

// 37 and 70 share no factor, so (b * 37) % 70 visits each of 0..69 once. The names F100..F169 are
// therefore distinct, scrambled and all the same length, which makes byte order equal numeric
// order. A reload checks that the folders were renumbered too.
TEST_F(BankLibraryTest, LongListsSortByMergingRuns) {
  std::vector<std::string> names;
  for (int b = 0; b < 70; ++b) {
    names.push_back("F" + std::to_string((b * 37) % 70 + 100));
    tree.addBank(b, names.back(), true);
  }
  BankLibrary library(&settings);
  library.sortBanks();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(bankNames(library), names);
  BankLibrary reloaded(&settings);
  EXPECT_EQ(bankNames(reloaded), names);
}

// Deleting bank 1 moves C's folder down from index 2 to 1, and only banks are announced. Deleting
// a preset shifts the next one down, both in the lists and on disk.
TEST_F(BankLibraryTest, DeletingRenumbersTheFoldersBehind) {
  addSimpleBank(0, "A");
  addSimpleBank(1, "B");
  addSimpleBank(2, "C");
  tree.addPreset(2, 0, 1, "Second");
  BankLibrary library(&settings);
  RecordingListener listener;
  library.addListener(&listener);
  library.deleteBank(1);
  EXPECT_EQ(bankNames(library), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(tree.bankName(1), "C");
  EXPECT_FALSE(tree.bank(2).exists());
  EXPECT_EQ(listener.heard, std::vector<std::string>{"banks"});

  library.deletePreset(1, 0, 0);
  EXPECT_EQ(library.getPresetName(1, 0, 0), "Second");
  EXPECT_EQ(tree.presetName(1, 0, 0), "Second");
  EXPECT_FALSE(tree.preset(1, 0, 1).exists());
  EXPECT_EQ(library.getPresetCount(2, 0), 2);  // "All"/Main: A's Init and C's Second

  // The bank's last sub-bank: the default one, with its default preset,
  // takes its place, so the bank still has a preset to load.
  EXPECT_EQ(library.deleteSubBank(1, 0), 0);
  EXPECT_EQ(library.getSubBankCount(1), 1);
  EXPECT_EQ(tree.subBankName(1, 0), "Default_SubBank");
  EXPECT_EQ(tree.presetName(1, 0, 0), "Default_Preset");
  EXPECT_EQ(tree.parameters(1, 0, 0), "");
  EXPECT_FALSE(tree.subBank(1, 1).exists());
  EXPECT_EQ(library.getSubBankName(1, 0), "Default_SubBank");
  EXPECT_EQ(library.getPresetName(1, 0, 0), "Default_Preset");
  // Only one sub-bank remains, so index 1 is out of range.
  EXPECT_EQ(library.deleteSubBank(1, 1), -1);
}

// All's sub-banks appear in first-seen order across banks. Within Lead, presets follow bank order,
// then preset order. Each gathered record keeps the bank, sub-bank and preset it came from.
TEST_F(BankLibraryTest, AllBankGathersPresetsBySubBankName) {
  tree.addBank(0, "A");
  tree.addSubBank(0, 0, "Bass");
  tree.addPreset(0, 0, 0, "a-bass");
  tree.addSubBank(0, 1, "Lead");
  tree.addPreset(0, 1, 0, "a-lead");
  tree.addBank(1, "B");
  tree.addSubBank(1, 0, "Lead");
  tree.addPreset(1, 0, 0, "b-lead0");
  tree.addPreset(1, 0, 1, "b-lead1");
  tree.addSubBank(1, 1, "Pads");
  tree.addPreset(1, 1, 0, "b-pad");
  BankLibrary library(&settings);
  const int32_t all = library.realBankCount();
  ASSERT_EQ(library.getSubBankCount(all), 3);
  EXPECT_EQ(library.getSubBankName(all, 0), "Bass");
  EXPECT_EQ(library.getSubBankName(all, 1), "Lead");
  EXPECT_EQ(library.getSubBankName(all, 2), "Pads");
  ASSERT_EQ(library.getPresetCount(all, 1), 3);
  const PresetRecord* last = library.presetRecordAt(all, 1, 2);
  EXPECT_EQ(last->name(), "b-lead1");
  EXPECT_EQ(last->originBank, 1);
  EXPECT_EQ(last->originSubBank, 0);
  EXPECT_EQ(last->originPreset, 1);
  EXPECT_EQ(library.presetRecordAt(all, 1, 0)->name(), "a-lead");
}

TEST_F(BankLibraryTest, AFailedFolderRenameMakesTheListsFollowTheDisk) {
  addSimpleBank(0, "Zulu");
  addSimpleBank(1, "Alpha");
  BankLibrary library(&settings);
  // A file "0" blocks the first step of moving P1 to P0 (made after the
  // start, whose repair would remove it; a folder of that name would be put
  // back in place as a bank a killed change parked).
  testing::writeBytes(data.file("save").getChildFile("0"), "x");
  // The blocked move stops the sort. Bank 0 stays Zulu rather than the Alpha that sorting would
  // have put first.
  library.sortBanks();
  // The lists say what the disk holds: each bank still names its own folder.
  for (int32_t b = 0; b < library.realBankCount(); ++b)
    EXPECT_EQ(tree.bankName(b), library.getBankName(b));
  auto file = library.openPresetFileForWrite(0, 0, 0);
  ASSERT_NE(file, nullptr);
  file->close();
  EXPECT_EQ(tree.bankName(0), "Zulu");
}

TEST_F(BankLibraryTest, AFolderThatCannotBeWrittenIsReportedAndLeavesNoEntry) {
  // Each case puts a file where the operation's folder must go; the
  // operation reports it and the lists keep to what the disk holds.
  struct Case {
    const char* what;
    std::function<juce::File(LibraryTree&)> blocked;
    std::function<int32_t(BankLibrary&)> operation;
    std::vector<std::string> banks, subBanksOfA, presetsOfAMain;
  };
  const std::vector<Case> cases = {
      {"new bank", [](LibraryTree& t) { return t.bank(2); },
       [](BankLibrary& l) {
         std::string b = "New", s = "S", p = "P";
         return l.createBank(b, s, p);
       },
       {"A", "B"}, {"Main"}, {"Init"}},
      {"new sub-bank", [](LibraryTree& t) { return t.subBank(0, 1); },
       [](BankLibrary& l) {
         std::string s = "Zed", p = "P";
         return l.createSubBank(s, p, 0);
       },
       {"A", "B"}, {"Main"}, {"Init"}},
      {"new preset", [](LibraryTree& t) { return t.preset(0, 0, 1); },
       [](BankLibrary& l) {
         std::string p = "Zed";
         return l.createPreset(p, 0, 0);
       },
       {"A", "B"}, {"Main"}, {"Init"}},
  };
  // Each case starts from a fresh two-bank tree and a new library.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.root().getChildFile("save").deleteRecursively();
    addSimpleBank(0, "A");
    addSimpleBank(1, "B");
    BankLibrary library(&settings);
    // Put in the way after the start, whose repair would remove a stray file.
    testing::writeBytes(c.blocked(tree), "in the way");
    EXPECT_NE(c.operation(library), 0);
    EXPECT_EQ(bankNames(library), c.banks);
    std::vector<std::string> subBanks, presets;
    for (int32_t s = 0; s < library.getSubBankCount(0); ++s) subBanks.push_back(library.getSubBankName(0, s));
    for (int32_t i = 0; i < library.getPresetCount(0, 0); ++i) presets.push_back(library.getPresetName(0, 0, i));
    EXPECT_EQ(subBanks, c.subBanksOfA);
    EXPECT_EQ(presets, c.presetsOfAMain);
  }
}

// Only existing entries open. A write request for "All" or a negative bank gives null and creates
// no folder.
TEST_F(BankLibraryTest, PresetFilesOpenOnlyForExistingEntries) {
  addSimpleBank(0, "A");
  BankLibrary library(&settings);
  EXPECT_NE(library.openPresetFileForRead(0, 0, 0), nullptr);
  EXPECT_EQ(library.openPresetFileForRead(0, 0, 1), nullptr);
  EXPECT_EQ(library.openPresetFileForWrite(1, 0, 0), nullptr);  // "All" has no files of its own
  EXPECT_EQ(library.openPresetFileForWrite(-1, 0, 0), nullptr);
  EXPECT_FALSE(tree.bank(1).exists());
}

// After two adds and one remove, a still hears the notification once, not twice. forgetAll drops
// listeners and banks alike, so the later notification reaches no one and no real banks remain.
TEST_F(BankLibraryTest, ListenersComeAndGo) {
  BankLibrary library(&settings);
  RecordingListener a, b;
  library.addListener(&a);
  library.addListener(&b);
  library.addListener(&a);
  library.removeListener(&a);
  library.notifySubBanksChanged();
  EXPECT_EQ(a.heard.size(), 1u);
  EXPECT_EQ(b.heard.size(), 1u);
  library.forgetAll();
  library.notifyPresetsChanged();
  EXPECT_EQ(a.heard.size(), 1u);
  EXPECT_EQ(library.realBankCount(), 0);
}

}  // namespace
}  // namespace lumo::presets
