// Whole map builds over generated libraries: similar sounds land together,
// the progress advances through the steps, a stop leaves the previous map,
// and small libraries give sensible maps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presets/RecordingUserDialogs.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/soundmap/MapSpan.h"
#include "tests/support/TestDataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"
#include "soundmap/MapBuild.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;
using lumo::testing::GeneratedLibrary;

// Records every report; stops once `stopAt` reports have been made.
class RecordingMonitor : public MapBuildMonitor {
 public:
  // The default of -1 means the monitor never asks to stop; any value of zero or more asks to stop
  // once that many progress reports have arrived.
  explicit RecordingMonitor(int stopAt = -1) : stopAt_(stopAt) {}
  void reportProgress(double progress, const std::string& status) override {
    progresses.push_back(progress);
    // Only a change of status is kept, so repeated reports under one step leave a single entry.
    // Every progress value is still recorded.
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  }
  // The count includes the report just made, so a stopAt of 1 asks to stop right after the first
  // report.
  bool stopRequested() override { return stopAt_ >= 0 && int(progresses.size()) >= stopAt_; }

  std::vector<double> progresses;
  std::vector<std::string> statuses;

 private:
  int stopAt_;
};

// Plain Euclidean distance between two entries' map places.
float distance(const PresetMapEntry& a, const PresetMapEntry& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each test gets its own data folder and generated library. The two helpers name the cache and
// picture files under "save" that the tests read back or pre-fill.
class MapBuildTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  GeneratedLibrary library;
  juce::File cacheFile() const { return data.file("save").getChildFile("presetCache.dat"); }
  juce::File backgroundFile() const { return data.file("save").getChildFile("mapBackground.png"); }
};

TEST_F(MapBuildTest, SimilarSoundsLandTogetherOnTheWholeMap) {
  constexpr int kPerFamily = 100;
  // The test assumes entries come back in family order, so entry i belongs to family i /
  // kPerFamily; for example, entry 150 belongs to family 1.
  library.addThreeFamilies(3 * kPerFamily);
  LibrarySoundMapSupport support;
  RecordingMonitor monitor;
  const MapBuildResult result = runMapBuild(support, monitor);
  ASSERT_EQ(result.outcome, MapBuildOutcome::Completed);
  EXPECT_EQ(result.presetCount, 3 * kPerFamily);

  // What a second opening of the map reads.
  const PresetMapEntries entries = readSoundMapEntries(support);
  ASSERT_EQ(entries.size(), std::size_t(3 * kPerFamily));
  // Sums the distances of all unordered pairs, split by family. Three families of 100 give 3 ×
  // 4950 = 14850 pairs within a family and 44850 − 14850 = 30000 pairs between families.
  double within = 0.0, between = 0.0;
  int withinPairs = 0, betweenPairs = 0;
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t k = 0; k < i; ++k) {
      const bool sameFamily = i / kPerFamily == k / kPerFamily;
      (sameFamily ? within : between) += distance(entries[i], entries[k]);
      ++(sameFamily ? withinPairs : betweenPairs);
    }
  within /= withinPairs;
  between /= betweenPairs;
  // The mean distance within a family must be less than half the mean distance between families.
  EXPECT_LT(within, 0.5 * between) << "within " << within << ", between " << between;
  // Stores the ratio in the test report, so the spread can be followed across runs without failing
  // the test.
  RecordProperty("within_to_between", std::to_string(within / between));

  // The copied preset sits on its original.
  EXPECT_LT(distance(entries[0], entries[1]), 0.5f);

  // The placed presets must be stretched to fill the map: nearly 0 and at least 1022.9 on both
  // axes.
  const lumo::testing::MapSpan span = lumo::testing::spanOf(entries);
  EXPECT_LT(span.lowX, 0.01f);
  EXPECT_LT(span.lowY, 0.01f);
  EXPECT_GT(span.highX, 1022.9f);
  EXPECT_GT(span.highY, 1022.9f);
  EXPECT_TRUE(readMapBackground(support).isValid());
}

TEST_F(MapBuildTest, ProgressAdvancesThroughTheStepsToCompletion) {
  library.addThreeFamilies(15);
  LibrarySoundMapSupport support;
  RecordingMonitor monitor;
  ASSERT_EQ(runMapBuild(support, monitor).outcome, MapBuildOutcome::Completed);

  // The build must pass through the four steps in this order, each named once.
  EXPECT_EQ(monitor.statuses,
            (std::vector<std::string>{"Analysing all presets (1-2 min.)...", "Placing presets on map (~10 min.)...",
                                      "Computing map background (~5 min.)...", "Completed !"}));
  // One report per preset walked and drawn, never going back.
  EXPECT_GE(monitor.progresses.size(), 2u * 15u + 4u);
  // Progress may repeat a value but must never go down.
  for (std::size_t i = 1; i < monitor.progresses.size(); ++i)
    EXPECT_GE(monitor.progresses[i], monitor.progresses[i - 1]) << i;
  EXPECT_EQ(monitor.progresses.front(), 0.0);
  EXPECT_EQ(monitor.progresses.back(), 0.75);
}

TEST_F(MapBuildTest, AStoppedBuildLeavesThePreviousMapWhole) {
  // Twelve presets give the report counts listed in the comment below, so each stopAt value lands
  // in a different part of the build.
  library.addThreeFamilies(12);
  LibrarySoundMapSupport support;
  // The files get marker contents first, so a cancelled build can be caught overwriting or
  // removing them.
  writeBytes(cacheFile(), "old cache");
  writeBytes(backgroundFile(), "old picture");
  // Stop at the first report, during the walk, at the start of the scaling
  // and while drawing (reports: 1 start, 12 walked, 1 scaling, 1 drawing, 12 drawn).
  for (int stopAt : {1, 5, 14, 15, 20}) {
    // A fresh monitor for each stopAt starts its report count at zero. The support is shared, so
    // every cancelled build runs against the same files.
    RecordingMonitor monitor(stopAt);
    EXPECT_EQ(runMapBuild(support, monitor).outcome, MapBuildOutcome::Cancelled) << stopAt;
    EXPECT_EQ(readBytes(cacheFile()), "old cache") << stopAt;
    EXPECT_EQ(readBytes(backgroundFile()), "old picture") << stopAt;
  }
}

TEST_F(MapBuildTest, SmallLibrariesGiveSensibleMaps) {
  struct Case {
    int presets;
    // A negative x means the entry may sit on either edge, since which preset goes left is not
    // fixed.
    std::vector<std::pair<float, float>> expected;  // -1: 0 or 1023
  };
  // No presets give no entries. One preset sits at the centre, 1023 / 2 = 511.5. Two presets lie
  // on the middle row at opposite edges.
  const Case cases[] = {
      {0, {}},
      {1, {{511.5f, 511.5f}}},
      {2, {{-1.0f, 511.5f}, {-1.0f, 511.5f}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder and library, so files from one case cannot feed the next.
    TestDataFolder folder;
    GeneratedLibrary small;
    LibrarySoundMapSupport support;
    small.clear();  // no default preset: the library is really empty
    if (c.presets > 0) small.addBank(0, "Bank", {"Pads"});
    for (int p = 0; p < c.presets; ++p)
      small.addPreset(0, 0, p, "P" + std::to_string(p), small.sound({{26, 0.2f + 0.5f * float(p)}}));
    // The support was created before the presets were added, so it must reload to see them.
    support.reloadLibrary();
    RecordingMonitor monitor;
    ASSERT_EQ(runMapBuild(support, monitor).outcome, MapBuildOutcome::Completed) << c.presets;
    const PresetMapEntries entries = readSoundMapEntries(support);
    ASSERT_EQ(entries.size(), c.expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto [x, y] = c.expected[i];
      if (x < 0)
        EXPECT_TRUE(entries[i].x == 0.0f || entries[i].x == 1023.0f) << c.presets << ": " << entries[i].x;
      else
        EXPECT_FLOAT_EQ(entries[i].x, x) << c.presets;
      EXPECT_FLOAT_EQ(entries[i].y, y) << c.presets;
    }
    if (c.presets == 2) {
      // Both x values passing the edge check is not enough; they must also be on different edges.
      EXPECT_NE(entries[0].x, entries[1].x);
    }
    const juce::Image background = readMapBackground(support);
    ASSERT_TRUE(background.isValid()) << c.presets;
    // Even with no presets a picture is written; its centre pixel must have this exact colour.
    if (c.presets == 0) {
      EXPECT_EQ(background.getPixelAt(512, 512), juce::Colour(40, 255, 40));
    }
  }
}

TEST_F(MapBuildTest, AReopenedMapLeavesOutWhatNoLibraryHoldsAndSaysSo) {
  LibrarySoundMapSupport support;
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs installed(dialogs);
  // The first two lines share one identifier. The third uses 5, which the expected notice counts
  // as a number no library has. Only "Kept" should survive.
  writeBytes(cacheFile(), "1001001,1,1,2,0,0,Kept,B\r\n1001001,1,3,4,0,0,Again,B\r\n5,1,1,2,0,0,Five,B\r\n");
  const PresetMapEntries entries = readSoundMapEntries(support);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].name, "Kept");
  // Both kinds of dropped line are summed up in one posted warning rather than one dialog each.
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& notice = dialogs.shown()[0];
  EXPECT_EQ(notice.kind, lumo::presets::RecordingUserDialogs::Kind::PostedWarning);
  EXPECT_EQ(notice.title, "Sound MAP");
  EXPECT_TRUE(notice.text.contains("1 with a preset number no library has")) << notice.text;
  EXPECT_TRUE(notice.text.contains("1 repeating")) << notice.text;

  // A sound cache reads without a word.
  dialogs.forget();
  writeBytes(cacheFile(), "1001001,1,1,2,0,0,Kept,B\r\n1001002,1,3,4,0,0,Next,B\r\n");
  EXPECT_EQ(readSoundMapEntries(support).size(), 2u);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MapBuildTest, ACacheThatCannotBeWrittenIsReportedNotHidden) {
  library.addThreeFamilies(6);
  LibrarySoundMapSupport support;
  data.file("save").getChildFile("presetCache.dat").createDirectory();  // a folder where the file goes
  RecordingMonitor monitor;
  // A folder in the cache file's place makes the write fail. The build must report that, must not
  // go on to write the picture, and must not end on the completion status.
  EXPECT_EQ(runMapBuild(support, monitor).outcome, MapBuildOutcome::CacheNotWritten);
  EXPECT_FALSE(backgroundFile().exists());
  EXPECT_NE(monitor.statuses.back(), "Completed !");
}

}  // namespace
}  // namespace lumo::soundmap
