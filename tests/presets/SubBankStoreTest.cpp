// The preset level of the library: sorting, dense renumbering of the preset
// folders, creation and deletion of preset folders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetSubBank.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::TestDataFolder;

// Each test gets a fresh data folder shaped by LibraryTree. bankPath is the path handed to every
// PresetSubBank call for bank 0, so index 0 in those calls is the tree's sub-bank (0, 0).
class SubBankStoreTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();
  const std::string bankPath = "save\\P0";

  // A sub-bank B0 whose list holds `names` with the given folder numbers,
  // each folder holding its own name.
  std::unique_ptr<PresetSubBank> subBankOnDisk(const std::vector<std::string>& names,
                                               const std::vector<int>& folders) {
    tree.addBank(0, "Bank");
    tree.addSubBank(0, 0, "Sub");
    auto sub = std::make_unique<PresetSubBank>(&settings);
    for (std::size_t k = 0; k < names.size(); ++k) {
      tree.addPreset(0, 0, folders[k], names[k], "VOLUME " + names[k] + "\n");
      auto record = std::make_unique<PresetRecord>();
      record->setName(names[k].c_str());
      // With write set to false the record only joins the list; its folder was already made by the
      // tree. The index is then overwritten so each record points at the folder number it was
      // given, for example "a" at 2 in the renumbering test. Every entry of names needs a matching
      // entry in folders.
      sub->addPreset(std::move(record), bankPath, 0, false);
      sub->presetAt(static_cast<int32_t>(k))->index = folders[k];
    }
    return sub;
  }

  // This collects names in list order, so sorted results can be compared as whole vectors.
  std::vector<std::string> listed(const PresetSubBank& sub) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < sub.presetCount(); ++i) out.push_back(sub.presetAt(i)->name());
    return out;
  }
};

TEST_F(SubBankStoreTest, SortsByUnsignedBytesStably) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> sorted;
  };
  // Names compare as raw unsigned bytes with no case folding. Every capital therefore precedes
  // every lowercase letter, and a prefix precedes its longer forms. A lead byte above 127 goes
  // after all ASCII.
  const std::vector<Case> cases = {
      {{"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
      {{"ab", "a"}, {"a", "ab"}},
      {{"x1", "\xC3\xA9", "Z"}, {"Z", "x1", "\xC3\xA9"}},  // bytes above 127 sort last
  };
  for (const Case& c : cases) {
    PresetSubBank sub(&settings);
    for (const auto& n : c.names) {
      auto record = std::make_unique<PresetRecord>();
      record->setName(n.c_str());
      sub.addPreset(std::move(record), bankPath, 0, false);
    }
    for (int32_t i = 0; i < sub.presetCount(); ++i) sub.presetAt(i)->index = i;  // nothing on disk to move
    data.file("save").createDirectory();
    (void)sub.sortPresets(bankPath, 0);  // no preset folders on disk: only the order counts here
    EXPECT_EQ(listed(sub), c.sorted);
  }
}

// The folders start as {2, 0, 1} for a, b, c. Afterwards each record's index must equal its list
// position, and the folder with that number must hold that record's name and parameters, so the
// contents move along with the numbers.
TEST_F(SubBankStoreTest, RenumberingMovesEveryFolderToItsPosition) {
  auto sub = subBankOnDisk({"a", "b", "c"}, {2, 0, 1});
  EXPECT_EQ(sub->renumberPresetFolders(bankPath, 0), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sub->presetAt(i)->index, i);
    EXPECT_EQ(tree.presetName(0, 0, i), sub->presetAt(i)->name());
    EXPECT_EQ(tree.parameters(0, 0, i), "VOLUME " + sub->presetAt(i)->name() + "\n");
  }
  // The bare folder "0" must not remain after a successful renumbering.
  EXPECT_FALSE(tree.subBank(0, 0).getChildFile("0").exists());
}

TEST_F(SubBankStoreTest, AFailedRenameNeverPointsTheListAtAnotherPresetsFolder) {
  auto sub = subBankOnDisk({"a", "b"}, {1, 0});
  // A stray, non-empty folder "0" blocks moving I1 to the bare number 0.
  testing::writeBytes(tree.subBank(0, 0).getChildFile("0").getChildFile("keep"), "x");
  // When a move is blocked the call returns nonzero. The record keeps index 1, which is the folder
  // that still holds "a", and the stray file in "0" is left untouched.
  EXPECT_NE(sub->renumberPresetFolders(bankPath, 0), 0);
  // "a" still lives in I1 and says so; it does not claim I0, which holds "b".
  EXPECT_EQ(sub->presetAt(0)->index, 1);
  EXPECT_EQ(tree.presetName(0, 0, 1), "a");
  EXPECT_EQ(tree.subBank(0, 0).getChildFile("0").getChildFile("keep").loadFileAsString(), "x");
}

// Writing a new preset gives it folder number 0, the first one, and creates that folder with its
// name and an empty "Parametres" file. A null record is then ignored, so the count stays 1.
TEST_F(SubBankStoreTest, AddingWithWriteCreatesTheFolderAndItsFiles) {
  tree.addBank(0, "Bank");
  tree.addSubBank(0, 0, "Sub");
  PresetSubBank sub(&settings);
  auto record = std::make_unique<PresetRecord>();
  record->setName("Brass");
  EXPECT_EQ(sub.addPreset(std::move(record), bankPath, 0, true), 0);
  EXPECT_EQ(sub.presetAt(0)->index, 0);
  EXPECT_EQ(tree.presetName(0, 0, 0), "Brass");
  EXPECT_TRUE(tree.preset(0, 0, 0).getChildFile("Parametres").existsAsFile());
  EXPECT_EQ(tree.parameters(0, 0, 0), "");
  sub.addPreset(nullptr, bankPath, 0, true);
  EXPECT_EQ(sub.presetCount(), 1);
}

// findPreset matches case-sensitively and returns -1 on a miss. presetAt returns null for a
// negative position and for one equal to the count.
TEST_F(SubBankStoreTest, DeletionAndLookups) {
  auto sub = subBankOnDisk({"Lead", "Pad"}, {0, 1});
  EXPECT_EQ(sub->findPreset("Pad"), 1);
  EXPECT_EQ(sub->findPreset("pad"), -1);
  EXPECT_EQ(sub->presetAt(2), nullptr);
  EXPECT_EQ(sub->presetAt(-1), nullptr);

  EXPECT_EQ(sub->deletePreset(bankPath, 0, 2), 0);  // position == count: nothing
  EXPECT_EQ(sub->presetCount(), 2);
  EXPECT_TRUE(tree.preset(0, 0, 1).exists());

  // The extra file shows that deletion removes the whole folder, including files the library does
  // not write.
  testing::writeBytes(tree.preset(0, 0, 0).getChildFile("Patch1"), "extra");
  EXPECT_EQ(sub->deletePreset(bankPath, 0, 0), 0);
  EXPECT_EQ(sub->presetCount(), 1);
  EXPECT_FALSE(tree.preset(0, 0, 0).exists());
  // After folder 0 is removed, sorting renumbers the survivor: "Pad" moves from folder 1 to folder
  // 0, and one preset folder is counted on disk.
  EXPECT_EQ(sub->sortPresets(bankPath, 0), 0);
  EXPECT_EQ(tree.presetName(0, 0, 0), "Pad");
  EXPECT_EQ(countPresetFolders(settings, bankPath, 0), 1);
}

}  // namespace
}  // namespace lumo::presets
