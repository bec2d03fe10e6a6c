// Feature vectors of presets and the walk that builds them with the map
// entries, reading every sound apart from the live one.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "plugin/model/ParameterIds.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/SoundFeatures.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::TestDataFolder;
using lumo::testing::GeneratedLibrary;
namespace ids = lumo::plugin;

class SoundFeaturesTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  GeneratedLibrary library;
};

TEST_F(SoundFeaturesTest, VectorHoldsCategoryMarkThenWeightedParameters) {
  LibrarySoundMapSupport support;
  auto record = library.sound({{ids::CUT_OFF, 0.5f}, {ids::TUNE, 0.9f}, {ids::PORTAMENTO, 0.25f}});
  const FeatureVector v = presetFeatures(support, 3, record);

  ASSERT_EQ(v.size(), 12u + 179u);
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(v[std::size_t(k)], k == 3 ? 7.0f : 0.0f) << k;
  // Parameter i of the table sits at 12 + its position; weight x value x 7.
  EXPECT_FLOAT_EQ(v[12 + ids::CUT_OFF], 10.0f * 0.5f * 7.0f);
  EXPECT_FLOAT_EQ(v[12 + ids::PORTAMENTO], 6.0f * 0.25f * 7.0f);
  EXPECT_FLOAT_EQ(v[12 + ids::TUNE], 0.0f);  // weight 0 still occupies its element
  // A category outside 0-11 marks nothing.
  const FeatureVector none = presetFeatures(support, 12, record);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(none[std::size_t(k)], 0.0f);
}

TEST_F(SoundFeaturesTest, SwitchesAreSanitizedOnACopyOnly) {
  LibrarySoundMapSupport support;
  // Oscillator 3 is switched off in the default sound: its level counts as 0.
  auto record = library.sound({{ids::LEVEL_OSC3, 0.8f}});
  const FeatureVector v = presetFeatures(support, 0, record);
  EXPECT_EQ(v[12 + ids::LEVEL_OSC3], 0.0f);
  EXPECT_FLOAT_EQ(support.getParameterValue(ids::LEVEL_OSC3, record), 0.8f);
}

TEST_F(SoundFeaturesTest, WalkMakesOneEntryAndVectorPerPresetWithoutTouchingTheLiveSound) {
  library.addBank(0, "ABankNameOfMoreThanTwentyThreeBytes", {"Basses", "Pads"});
  library.addPreset(0, 0, 0, "Sub", library.sound({{ids::CUT_OFF, 0.1f}}));
  library.addPreset(0, 1, 0, "APresetNameOfThirtyBytesLong!!", library.sound({{ids::CUT_OFF, 0.7f}}));
  LibrarySoundMapSupport support;
  library.addPresetWithoutFile(0, 0, 1, "Missing");
  support.reloadLibrary();
  auto live = library.sound({{ids::CUT_OFF, 0.33f}});
  support.setCurrentProgram(live);

  PresetMapEntries entries(5);  // emptied first
  FeatureList features;
  ASSERT_TRUE(buildPresetFeatures(entries, support, features));

  ASSERT_EQ(entries.size(), 3u);
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(entries[0].presetId, 1001001);
  EXPECT_EQ(entries[1].presetId, 1001002);
  EXPECT_EQ(entries[2].presetId, 1002001);
  EXPECT_EQ(entries[0].category, 2);
  EXPECT_EQ(entries[2].category, 1);
  EXPECT_STREQ(entries[0].name, "Sub");
  EXPECT_STREQ(entries[0].author, "ABankNameOfMoreThanTwen");
  EXPECT_STREQ(entries[2].name, "APresetNameOfThirtyByte");
  EXPECT_EQ(entries[1].flagA + entries[1].flagB, 0);
  EXPECT_FLOAT_EQ(features[0][12 + ids::CUT_OFF], 7.0f);
  EXPECT_FLOAT_EQ(features[2][12 + ids::CUT_OFF], 49.0f);
  // The preset without a sound file is placed with the default sound.
  EXPECT_EQ(features[1], presetFeatures(support, 2, support.getDefaultProgram()));

  const auto after = support.getCurrentProgram();
  EXPECT_EQ(std::memcmp(&live, &after, sizeof live), 0);
}

TEST_F(SoundFeaturesTest, WalkStopsWhenAsked) {
  library.addThreeFamilies(12);
  LibrarySoundMapSupport support;
  EXPECT_EQ(countLibraryPresets(support), 12);
  PresetMapEntries entries;
  FeatureList features;
  EXPECT_FALSE(buildPresetFeatures(entries, support, features, [](int done) { return done == 5; }));
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_EQ(features.size(), 5u);
}

}  // namespace
}  // namespace lumo::soundmap
