// The sound map's door onto a library: packed identifiers, the walk over
// every real preset, names and categories, parameter-table queries, feature
// parts and file paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "plugin/model/ParameterIds.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/PresetId.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::TestDataFolder;
using lumo::testing::GeneratedLibrary;

// Identifiers store each part one-based in its own group of three digits, bank first: bank 2,
// sub-bank 3, preset 4 gives 3*1000000 + 4*1000 + 5 = 3004005.
TEST(PresetIdTest, PacksAndUnpacksBankSubBankAndPreset) {
  struct Case {
    int32_t bank, subBank, preset, id;
  };
  // The last case holds the largest value each part is tested with, 998, which fills its group as
  // 999.
  const Case cases[] = {{0, 0, 0, 1001001}, {2, 3, 4, 3004005}, {1, 3, 4, 2004005}, {0, 1, 0, 1002001}, {5, 998, 998, 6999999}};
  for (const Case& c : cases) {
    EXPECT_EQ(packPresetId(c.bank, c.subBank, c.preset), c.id);
    const PresetPosition p = unpackPresetId(c.id);
    EXPECT_EQ(p.bank, c.bank) << c.id;
    EXPECT_EQ(p.subBank, c.subBank) << c.id;
    EXPECT_EQ(p.preset, c.preset) << c.id;
  }
}

TEST(SoundCategoriesTest, SubBankNamesGiveTheirCategoryExactly) {
  // Names are matched exactly: case and trailing spaces count, so "pads" and "Pads " fall to 0, as
  // do unknown names and the empty name; two spellings, "EFX" and "Effects", share category 4.
  const std::pair<const char*, int> cases[] = {{"Pads", 1},         {"pads", 0},     {"Sequences_arp", 8},
                                               {"EFX", 4},          {"Effects", 4},  {"WoodWinds", 6},
                                               {"VJ_Keyboards", 11}, {"Quendle", 9}, {"Misc", 0},
                                               {"", 0},             {"Error", 0},    {"Pads ", 0}};
  for (const auto& [name, category] : cases) EXPECT_EQ(categoryOfSubBank(name), category) << name;
  EXPECT_STREQ(categoryShortName(7), "Perc.");
  // A category past 11 is given the short name "Other".
  EXPECT_STREQ(categoryShortName(12), "Other");
}

class SoundMapSupportTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  GeneratedLibrary library;

  // Starting from -1 asks for the first preset; a negative result ends the walk, and the cap of
  // 100 stops a walk that never ends from hanging the test.
  std::vector<int32_t> walk(ISoundMapSupport& support) {
    std::vector<int32_t> ids;
    for (int32_t id = support.nextPresetIndex(-1); id >= 0 && ids.size() < 100; id = support.nextPresetIndex(id))
      ids.push_back(id);
    return ids;
  }
};

TEST_F(SoundMapSupportTest, WalkVisitsEveryRealPresetOnceAndSkipsEmptyPlaces) {
  LibrarySoundMapSupport support;
  library.clear();
  const auto sound = library.sound({});
  // Bank 0: "Pads" with one preset, an empty sub-bank, "Leads" with two.
  library.addBank(0, "First", {"Pads", "Empty", "Leads"});
  library.addPreset(0, 0, 0, "Warm", sound);
  library.addPreset(0, 2, 0, "Saw", sound);
  library.addPreset(0, 2, 1, "Square", sound);
  // Bank 1 without sub-banks, bank 2 with one empty sub-bank, bank 3 with one preset.
  library.addBank(1, "NoSubBanks", {});
  library.addBank(2, "OnlyEmpty", {"Bass"});
  library.addBank(3, "Last", {"Bass"});
  library.addPreset(3, 0, 0, "Low", sound);
  support.reloadLibrary();

  // The sub-bank "Empty", bank 1 without sub-banks and bank 2's empty "Bass" give no identifier,
  // so the walk goes straight from 1003002 to bank 3's 4001001.
  EXPECT_EQ(walk(support), (std::vector<int32_t>{1001001, 1003001, 1003002, 4001001}));
  // Identifiers that name no preset still lead on to the next one.
  EXPECT_EQ(support.nextPresetIndex(1002001), 1003001);
  // 2001001 names bank 1, which has no sub-banks; the next real preset is in bank 3.
  EXPECT_EQ(support.nextPresetIndex(2001001), 4001001);
  EXPECT_EQ(support.nextPresetIndex(4001001), -1);
  // The "All" bank (index 4) is never walked.
  EXPECT_EQ(support.nextPresetIndex(5001001), -1);

  EXPECT_EQ(support.presetNameAt(1003002), "Square");
  EXPECT_EQ(support.getPresetAuthor(1003002), "First");
  // "Leads" gives category 3, "Pads" 1 and "Bass" 2, taken from the sub-bank's name.
  EXPECT_EQ(support.getPresetCategory(1003002), 3);
  EXPECT_EQ(support.getPresetCategory(1001001), 1);
  EXPECT_EQ(support.getPresetCategory(4001001), 2);
  // A place that holds no preset gives the name and author "Error" and category 0, not a failure.
  EXPECT_EQ(support.presetNameAt(1009001), "Error");
  EXPECT_EQ(support.getPresetAuthor(9001001), "Error");
  EXPECT_EQ(support.getPresetCategory(9001001), 0);
}

TEST_F(SoundMapSupportTest, WalkOfAnEmptyLibraryEndsAtOnce) {
  LibrarySoundMapSupport support;
  library.clear();
  // The support reads the library only on reload, so each change to the generated library is
  // followed by reloadLibrary.
  support.reloadLibrary();
  EXPECT_EQ(support.nextPresetIndex(-1), -1);

  library.addBank(0, "A", {"S1", "S2"});
  library.addPreset(0, 0, 0, "One", library.sound({}));
  library.addPreset(0, 1, 0, "Two", library.sound({}));
  support.reloadLibrary();
  EXPECT_EQ(walk(support), (std::vector<int32_t>{1001001, 1002001}));
}

TEST_F(SoundMapSupportTest, ParameterQueriesFollowTheTable) {
  LibrarySoundMapSupport support;
  EXPECT_EQ(support.getNextParameterIndex(-1), 0);
  EXPECT_EQ(support.getNextParameterIndex(0), 1);
  EXPECT_EQ(support.getNextParameterIndex(111), 113);  // 112 is not in the table
  // 112 and 234 are both outside the table and end the walk with -1.
  EXPECT_EQ(support.getNextParameterIndex(112), -1);
  EXPECT_EQ(support.getNextParameterIndex(234), -1);
  EXPECT_FLOAT_EQ(support.getParameterWeight(lumo::plugin::CUT_OFF), 10.0f);
  // A parameter outside the table has weight 0.
  EXPECT_FLOAT_EQ(support.getParameterWeight(112), 0.0f);
  EXPECT_TRUE(support.isLiveParameter(47));
  EXPECT_FALSE(support.isLiveParameter(100));
  EXPECT_EQ(support.getParameterMorphKind(16), 1);
  EXPECT_EQ(support.getParameterMorphKind(26), 0);
  EXPECT_EQ(support.getParameterMorphKind(112), 0);

  // Features append one element per table entry, weight x value.
  ISoundMapSupport::ProgramRecord record = support.getDefaultProgram();
  // CUT_OFF has weight 10, so its feature is 10 x 0.25 = 2.5.
  support.setParameterValue(lumo::plugin::CUT_OFF, &record, 0.25f);
  std::vector<float> features;
  support.getParameterFeatures(features, record);
  EXPECT_EQ(features.size(), 179u);
  EXPECT_FLOAT_EQ(features[lumo::plugin::CUT_OFF], 2.5f);
  // Features are appended, not replaced: a second call on the same list takes it from 179 to 358
  // elements.
  support.getParameterFeatures(features, record);
  EXPECT_EQ(features.size(), 358u);
  // The matrix features add no element for this record.
  support.getMatrixFeatures(features, record);
  EXPECT_EQ(features.size(), 358u);
  // With a record the change stays in it; the stand-in live sound is untouched.
  EXPECT_FLOAT_EQ(support.getParameterValue(lumo::plugin::CUT_OFF, support.getCurrentProgram()),
                  support.getParameterValue(lumo::plugin::CUT_OFF, support.getDefaultProgram()));
}

TEST_F(SoundMapSupportTest, FilePathsLieInTheSaveFolder) {
  LibrarySoundMapSupport support;
  // With false the path is relative to the data folder; with true it starts with that folder's
  // path.
  EXPECT_EQ(support.getPresetCachePath(), "save\\presetCache.dat");
  EXPECT_EQ(support.getMapBackgroundPath(false), "save\\mapBackground.png");
  EXPECT_EQ(support.getMapBackgroundPath(true), data.path() + "\\save\\mapBackground.png");
}

TEST_F(SoundMapSupportTest, ReadingAPresetLeavesTheCurrentSoundAlone) {
  library.addBank(0, "A", {"Leads"});
  library.addPreset(0, 0, 0, "Bright", library.sound({{lumo::plugin::CUT_OFF, 0.9f}}));
  LibrarySoundMapSupport support;
  // The support is made before this preset is added, so the reload below is what makes it visible.
  library.addPresetWithoutFile(0, 0, 1, "NoFile");
  support.reloadLibrary();
  const auto before = support.getCurrentProgram();

  // Zero-filled so that a failed read leaves a known record behind.
  ISoundMapSupport::ProgramRecord read{};
  ASSERT_TRUE(support.readPresetProgram(1001001, read));
  EXPECT_FLOAT_EQ(support.getParameterValue(lumo::plugin::CUT_OFF, read), 0.9f);
  // A preset listed without a sound file, a bank that does not exist and a negative identifier all
  // make the read fail.
  EXPECT_FALSE(support.readPresetProgram(1001002, read));
  EXPECT_FALSE(support.readPresetProgram(7001001, read));
  EXPECT_FALSE(support.readPresetProgram(-1, read));
  const auto after = support.getCurrentProgram();
  // Comparing bytes checks the whole record, not only the parameters the test set.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  // Unlike readPresetProgram, loading returns 0 on success and replaces the current sound.
  EXPECT_EQ(support.loadPresetAt(1001001), 0);
  EXPECT_FLOAT_EQ(support.getParameterValue(lumo::plugin::CUT_OFF, support.getCurrentProgram()), 0.9f);
}

}  // namespace
}  // namespace lumo::soundmap
