// Several libraries on one data folder, as several processes hold them (each
// library takes its own running marker, so two in one test process behave as
// two processes): instance numbers, the markers of a change, the
// synchronisation with its notifications, and the tree walk past a damaged
// entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "tests/support/RecordingListener.h"
#include "presets/BankLibrary.h"
#include "presets/PresetFileSettings.h"
#include "presets/RunningInstances.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::RecordingListener;
using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;

class LibraryInstancesTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();

  void SetUp() override {
    tree.addBank(0, "Keys");
    tree.addSubBank(0, 0, "Main");
    tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
  }
  std::unique_ptr<BankLibrary> start() { return std::make_unique<BankLibrary>(&settings); }
  bool marked(int n) const { return data.file("modified" + juce::String(n)).existsAsFile(); }
  static std::vector<std::string> bankNames(const BankLibrary& library) {
    std::vector<std::string> names;
    for (int32_t b = 0; b < library.realBankCount(); ++b) names.push_back(library.getBankName(b));
    return names;
  }
};

TEST_F(LibraryInstancesTest, ANewInstanceTakesTheFirstFreeNumber) {
  auto first = start();
  auto second = start();
  auto third = start();
  EXPECT_EQ(first->instanceNumber(), 1);
  EXPECT_EQ(second->instanceNumber(), 2);
  EXPECT_EQ(third->instanceNumber(), 3);
  EXPECT_EQ(first->countRunningInstances(), 3);

  // Counting plus one would give 3 again, the number of a running instance.
  first.reset();
  EXPECT_EQ(second->countRunningInstances(), 2);
  auto fourth = start();
  EXPECT_EQ(fourth->instanceNumber(), 1);
  EXPECT_EQ(fourth->countRunningInstances(), 3);
}

TEST_F(LibraryInstancesTest, AChangeMarksEveryOtherRunningInstance) {
  auto first = start();
  auto second = start();
  auto third = start();
  std::string name = "Pads", sub = "S", preset = "P";
  ASSERT_EQ(second->createBank(name, sub, preset), 0);
  EXPECT_TRUE(marked(1));
  EXPECT_FALSE(marked(2));
  EXPECT_TRUE(marked(3));

  // Numbers need not be dense: with 1 gone, 2 and 3 still tell each other.
  first.reset();
  ASSERT_TRUE(data.file("modified3").deleteFile());
  ASSERT_EQ(second->renamePreset("Q", 0, 0, 0), 0);
  EXPECT_TRUE(marked(3));
}

TEST_F(LibraryInstancesTest, AloneNoMarkerIsWrittenAndSyncReturnsAtOnce) {
  auto only = start();
  RecordingListener listener;
  only->addListener(&listener);
  std::string name = "Pads", sub = "S", preset = "P";
  ASSERT_EQ(only->createBank(name, sub, preset), 0);
  listener.heard.clear();
  EXPECT_EQ(only->syncWithOtherInstances(), 0);
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_TRUE(data.root().findChildFiles(juce::File::findFiles, false, "modified*").isEmpty());
}

TEST_F(LibraryInstancesTest, AnotherInstancesChangesArriveAtTheNextSync) {
  auto one = start();
  auto two = start();
  RecordingListener heardByOne, heardByTwo;
  one->addListener(&heardByOne);
  two->addListener(&heardByTwo);

  std::string name = "Strings", sub = "Ensemble", preset = "Warm";
  ASSERT_EQ(one->createBank(name, sub, preset), 0);
  EXPECT_EQ(bankNames(*two), std::vector<std::string>{"Keys"}) << "nothing before the sync";
  EXPECT_EQ(two->syncWithOtherInstances(), 0);
  EXPECT_EQ(bankNames(*two), (std::vector<std::string>{"Keys", "Strings"}));
  EXPECT_EQ(two->getPresetName(1, 0, 0), "Warm");
  EXPECT_EQ(two->getPresetName(2, 1, 0), "Warm") << "the All bank is built again";
  EXPECT_EQ(heardByTwo.heard, (std::vector<std::string>{"banks", "subBanks", "presets"}));
  EXPECT_FALSE(marked(2)) << "the marker is used up";
  EXPECT_NE(readBytes(data.file("ambt.dat")).find("Strings"), std::string::npos) << "the snapshot is rewritten";

  // The one that made the change has nothing to pick up.
  heardByOne.heard.clear();
  one->syncWithOtherInstances();
  EXPECT_TRUE(heardByOne.heard.empty());

  // Renames and deletions travel the same way.
  ASSERT_EQ(two->renamePreset("Cold", 1, 0, 0), 0);
  two->deleteBank(0);
  one->syncWithOtherInstances();
  EXPECT_EQ(bankNames(*one), std::vector<std::string>{"Strings"});
  EXPECT_EQ(one->getPresetName(0, 0, 0), "Cold");
  one->removeListener(&heardByOne);
  two->removeListener(&heardByTwo);
}

// A change from lists older than the tree (another process changed it since
// this one last looked) first takes the tree up, then acts on the entry the
// caller named, wherever it moved, or on none when it went away.
TEST_F(LibraryInstancesTest, AChangeFromOlderListsActsOnTheEntryItNamed) {
  auto stale = start();
  auto other = start();
  RecordingListener heard;
  stale->addListener(&heard);
  auto presets = [&] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < tree.subBank(0, 0).getNumberOfChildFiles(juce::File::findDirectories); ++i)
      names.push_back(tree.presetName(0, 0, i) + "=" + tree.parameters(0, 0, i));
    return names;
  };

  // "Alpha" sorts before "Init": Init moves to I1 while `stale` still has it at 0.
  std::string alpha = "Alpha";
  ASSERT_EQ(other->createPreset(alpha, 0, 0), 0);
  ASSERT_EQ(stale->renamePreset("Renamed", 0, 0, 0), 0);
  EXPECT_EQ(presets(), (std::vector<std::string>{"Alpha=", std::string("Renamed\0", 8) + "=VOLUME 0.5\n"}));
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"banks", "subBanks", "presets", "presets"}))
      << "the lists were taken up first";

  std::string aardvark = "Aardvark";
  ASSERT_EQ(other->createPreset(aardvark, 0, 0), 0);
  ASSERT_EQ(stale->deletePreset(0, 0, 0), 0);  // Alpha, where `stale` saw it
  EXPECT_EQ(presets(), (std::vector<std::string>{"Aardvark=", std::string("Renamed\0", 8) + "=VOLUME 0.5\n"}));

  // A sub-bank that sorts first moves "Main" to B1; a new preset still goes to "Main".
  std::string sub = "Aux", first = "First";
  ASSERT_EQ(other->createSubBank(sub, first, 0), 0);
  std::string added = "Added";
  ASSERT_EQ(stale->createPreset(added, 0, 0), 0);  // "Main" where `stale` saw it
  EXPECT_EQ(stale->getPresetCount(0, 1), 3);
  EXPECT_EQ(stale->getSubBankName(0, 1), "Main");

  // An entry that went away is not replaced by its neighbour.
  ASSERT_EQ(other->deletePreset(0, 1, 0), 0);  // Aardvark
  EXPECT_EQ(stale->renamePreset("Nope", 0, 1, 0), BankLibrary::kNoSuchEntry);
  EXPECT_EQ(stale->getPresetName(0, 1, 0), "Added");
  stale->removeListener(&heard);
}

// Another process gives an entry a name; this one, from lists that do not
// show it yet, asks for the same name (the rename a user typed, or a new
// entry). The name is checked against the tree as it is on disk, also when
// the other's notice of its change was lost: the rename is refused with
// nothing changed, the creation takes the next free name, no two entries of
// a level share a name and every sound stays where it was.
TEST_F(LibraryInstancesTest, ANameIsCheckedAgainstTheTreeOnDiskNotAgainstOlderLists) {
  using Change = std::function<int32_t(BankLibrary&)>;
  struct Case {
    const char* what;
    Change byOther, byThis;
    int32_t answer;
    std::string listed;  // what this process lists afterwards
  };
  auto createPreset = [](const char* name) {
    return [name](BankLibrary& l) {
      std::string preset = name;
      return l.createPreset(preset, 0, 0);
    };
  };
  auto createSubBank = [](const char* name) {
    return [name](BankLibrary& l) {
      std::string sub = name, preset = "P";
      return l.createSubBank(sub, preset, 0);
    };
  };
  auto createBank = [](const char* name) {
    return [name](BankLibrary& l) {
      std::string bank = name, sub = "S", preset = "P";
      return l.createBank(bank, sub, preset);
    };
  };
  const Case cases[] = {
      {"preset renamed", [](BankLibrary& l) { return l.renamePreset("Same", 0, 0, 1); },  // Random0
       [](BankLibrary& l) { return l.renamePreset("Same", 0, 0, 2); },                     // Random1
       BankLibrary::kNameTaken, "Keys { Main: Init Random1 Same Pads: Warm } Mine { Main: Init } "},
      {"sub-bank renamed", [](BankLibrary& l) { return l.renameSubBank("Same", 0, 0); },  // Main
       [](BankLibrary& l) { return l.renameSubBank("Same", 0, 1); },                       // Pads
       BankLibrary::kNameTaken, "Keys { Pads: Warm Same: Init Random0 Random1 } Mine { Main: Init } "},
      {"bank renamed", [](BankLibrary& l) { return l.renameBank("Same", 1); },  // Mine
       [](BankLibrary& l) { return l.renameBank("Same", 0); },                   // Keys
       BankLibrary::kNameTaken, "Keys { Main: Init Random0 Random1 Pads: Warm } Same { Main: Init } "},
      {"preset made", createPreset("New"), createPreset("New"), 0,
       "Keys { Main: Init New New0 Random0 Random1 Pads: Warm } Mine { Main: Init } "},
      {"sub-bank made", createSubBank("New"), createSubBank("New"), 0,
       "Keys { Main: Init Random0 Random1 New: P New0: P Pads: Warm } Mine { Main: Init } "},
      {"bank made", createBank("New"), createBank("New"), 0,
       "Keys { Main: Init Random0 Random1 Pads: Warm } Mine { Main: Init } New { S: P } New0 { S: P } "},
  };
  for (const bool noticeLost : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (noticeLost ? ", the notice lost" : ""));
      data.file("save").deleteRecursively();
      tree.addBank(0, "Keys");
      tree.addSubBank(0, 0, "Main");
      tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
      tree.addPreset(0, 0, 1, "Random0", "VOLUME 0.1\n");
      tree.addPreset(0, 0, 2, "Random1", "VOLUME 0.2\n");
      tree.addSubBank(0, 1, "Pads");
      tree.addPreset(0, 1, 0, "Warm", "VOLUME 0.3\n");
      tree.addBank(1, "Mine");
      tree.addSubBank(1, 0, "Main");
      tree.addPreset(1, 0, 0, "Init", "VOLUME 0.4\n");
      const std::multiset<std::string> soundsBefore = testing::soundsOnDisk(data);

      auto self = start();
      auto other = start();
      ASSERT_EQ(c.byOther(*other), 0);
      if (noticeLost) {
        ASSERT_TRUE(data.file("modified" + juce::String(self->instanceNumber())).deleteFile());
      }
      EXPECT_EQ(c.byThis(*self), c.answer);

      EXPECT_EQ(testing::namesSharedOnDisk(data), std::vector<std::string>());
      const std::multiset<std::string> soundsAfter = testing::soundsOnDisk(data);
      EXPECT_TRUE(std::includes(soundsAfter.begin(), soundsAfter.end(), soundsBefore.begin(), soundsBefore.end()))
          << "a sound went away";
      EXPECT_EQ(testing::listedEntries(*self), c.listed);
    }
}

TEST_F(LibraryInstancesTest, ADamagedEntryIsListedUnderADefaultNameAndNeverReused) {
  tree.addBank(1, "Mine");
  tree.addSubBank(1, 0, "Main");
  tree.addPreset(1, 0, 0, "Precious", "VOLUME 0.9\n");
  tree.addBank(2, "Zed");
  tree.addSubBank(2, 0, "Main");
  tree.addPreset(2, 0, 0, "Last");
  // Another process runs, so no repair comes first.
  auto other = start();
  ASSERT_TRUE(tree.bank(1).getChildFile("NomPreset").deleteFile());
  ASSERT_TRUE(tree.preset(2, 0, 0).getChildFile("NomInstrument").deleteFile());

  auto library = start();
  EXPECT_EQ(bankNames(*library), (std::vector<std::string>{"Keys", "Default_Bank", "Zed"})) << "the walk goes on";
  EXPECT_EQ(library->getPresetName(1, 0, 0), "Precious");
  EXPECT_EQ(library->getPresetName(2, 0, 0), "Default_Preset");
  EXPECT_EQ(library->damagedEntries(),
            (std::vector<std::string>{"save\\P1\\NomPreset", "save\\P2\\B0\\I0\\NomInstrument"}));

  // New entries go to new folders; the damaged ones keep what they hold
  // wherever the renumbering of the sorted lists takes them.
  std::string name = "New", sub = "S", preset = "P";
  ASSERT_EQ(library->createBank(name, sub, preset), 0);
  std::string presetName = "Another";
  ASSERT_EQ(library->createPreset(presetName, library->findBank("Zed"), 0), 0);
  const int32_t damagedBank = library->findBank("Default_Bank");
  EXPECT_EQ(tree.parameters(damagedBank, 0, 0), "VOLUME 0.9\n");
  EXPECT_EQ(tree.presetName(damagedBank, 0, 0), "Precious");
  EXPECT_FALSE(tree.bank(damagedBank).getChildFile("NomPreset").exists()) << "its folder is not written to";
  EXPECT_EQ(tree.bankName(library->findBank("New")), "New");
  const int32_t zed = library->findBank("Zed");
  ASSERT_EQ(library->getPresetName(zed, 0, 1), "Default_Preset");
  EXPECT_FALSE(tree.preset(zed, 0, 1).getChildFile("NomInstrument").exists());
  EXPECT_EQ(tree.presetName(zed, 0, 0), "Another");
}

TEST_F(LibraryInstancesTest, TheOnlyInstanceRepairsTheTreeBeforeItReadsIt) {
  tree.addBank(3, "Far");
  tree.addSubBank(3, 0, "Main");
  tree.addPreset(3, 0, 0, "Away", "VOLUME 0.1\n");
  auto library = start();
  EXPECT_EQ(bankNames(*library), (std::vector<std::string>{"Keys", "Far"})) << "the gap closed before the lists load";
  EXPECT_EQ(library->getPresetName(1, 0, 0), "Away");
  EXPECT_EQ(tree.bankName(1), "Far");
  EXPECT_EQ(tree.parameters(1, 0, 0), "VOLUME 0.1\n");

  // A second instance leaves the tree as it finds it, but for what a change
  // cut short left: a bank behind a gap, where no list shows it, is put back.
  tree.addBank(5, "Later");
  tree.addSubBank(5, 0, "Main");
  tree.addPreset(5, 0, 0, "Late", "VOLUME 0.2\n");
  writeBytes(data.file("save").getChildFile("notes.txt"), "mine");
  writeBytes(tree.bank(0).getChildFile("Backup").getChildFile("keep"), "x");
  ASSERT_TRUE(tree.preset(1, 0, 0).getChildFile("NomInstrument").deleteFile());
  auto second = start();
  EXPECT_FALSE(tree.bank(5).exists());
  EXPECT_EQ(tree.bankName(2), "Later");
  EXPECT_EQ(tree.parameters(2, 0, 0), "VOLUME 0.2\n");
  EXPECT_EQ(bankNames(*second), (std::vector<std::string>{"Keys", "Far", "Later"}));
  EXPECT_EQ(readBytes(data.file("save").getChildFile("notes.txt")), "mine");
  EXPECT_TRUE(tree.bank(0).getChildFile("Backup").getChildFile("keep").existsAsFile());
  EXPECT_FALSE(tree.preset(1, 0, 0).getChildFile("NomInstrument").exists()) << "no name file is written";
  EXPECT_EQ(library->syncWithOtherInstances(), 0);
  EXPECT_EQ(bankNames(*library), (std::vector<std::string>{"Keys", "Far", "Later"})) << "the first one is told";
}

// A process killed in the middle of a change left an entry hidden, and its
// notice of the change went astray: a change of a running library checks
// names against that entry too. It is put back before the check, which then
// refuses its name or gives a new entry another.
TEST_F(LibraryInstancesTest, ANameCheckCountsAnEntryAKilledChangeLeftHidden) {
  struct Case {
    const char* what;
    const char* hidden;  // the entry's folder, as a renumbering parked it
    const char* nameFile;
    std::function<int32_t(BankLibrary&)> change;
    int32_t answer;
    std::string listed;  // what the library lists afterwards
  };
  const std::vector<Case> cases = {
      {"a bank renamed", "save/1", "NomPreset", [](BankLibrary& l) { return l.renameBank("Pads", 0); },
       BankLibrary::kNameTaken, "Keys { Main: Init } Pads { Main: Init } "},
      {"a bank made", "save/1", "NomPreset",
       [](BankLibrary& l) {
         std::string bank = "Pads", sub = "Main", preset = "Init";
         const int32_t made = l.createBank(bank, sub, preset);
         return made == 0 && bank == "Pads0" ? 0 : -99;
       },
       0, "Keys { Main: Init } Pads { Main: Init } Pads0 { Main: Init } "},
      {"a sub-bank renamed", "save/P0/1", "NomBanque", [](BankLibrary& l) { return l.renameSubBank("Pads", 0, 0); },
       BankLibrary::kNameTaken, "Keys { Main: Init Pads: Init } "},
      {"a preset renamed", "save/P0/B0/1", "NomInstrument",
       [](BankLibrary& l) { return l.renamePreset("Pads", 0, 0, 0); }, BankLibrary::kNameTaken,
       "Keys { Main: Init Pads } "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder caseData;
    LibraryTree caseTree(caseData);
    caseTree.addBank(0, "Keys");
    caseTree.addSubBank(0, 0, "Main");
    caseTree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
    auto library = start();
    const juce::File hidden = caseData.file(c.hidden);
    writeBytes(hidden.getChildFile(c.nameFile), "Pads");
    if (std::string(c.nameFile) == "NomPreset") writeBytes(hidden.getChildFile("B0/NomBanque"), "Main");
    const juce::File preset = std::string(c.nameFile) == "NomInstrument" ? hidden
                              : std::string(c.nameFile) == "NomBanque"   ? hidden.getChildFile("I0")
                                                                         : hidden.getChildFile("B0/I0");
    if (preset != hidden) writeBytes(preset.getChildFile("NomInstrument"), "Init");
    writeBytes(preset.getChildFile("Parametres"), "VOLUME 0.7\n");
    ASSERT_FALSE(caseData.file("modified" + juce::String(library->instanceNumber())).exists()) << "no notice came";

    EXPECT_EQ(c.change(*library), c.answer);
    EXPECT_EQ(testing::listedEntries(*library), c.listed);
    EXPECT_FALSE(hidden.exists()) << "put back in place";
  }
}

TEST(RunningInstances, WithoutAnAbsoluteFolderNoMarkerIsMade) {
  for (const char* folder : {"", "relative/folder"}) {
    SCOPED_TRACE(folder);
    RunningInstances instances(folder);
    EXPECT_EQ(instances.join(), 0);
    EXPECT_EQ(instances.count(), 0);
    EXPECT_EQ(instances.lockFilePath(), "");
  }
  EXPECT_FALSE(juce::File("/running1").exists());
  EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative").exists());
}

}  // namespace
}  // namespace lumo::presets
