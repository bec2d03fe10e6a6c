// The sound map's walk on the builder's thread against the library's
// synchronisation: the walk reads every preset through the plug-in while the
// editor's idle on the host's GUI thread picks up a preset another process
// keeps adding and deleting. Run under the thread sanitizer, which reports
// any access the library lock does not order.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/LumoBrakVEdit.h"
#include "presets/PresetFileSettings.h"
#include "soundmap/SoundFeatures.h"
#include "tests/plugin/PresetLibraryFixture.h"

namespace {

using lumo::soundmap::FeatureList;
using lumo::soundmap::PresetMapEntries;

class MapWalkThreadsTest : public lumo::testing::PresetLibraryPluginTest {};

TEST_F(MapWalkThreadsTest, AWalkRacingSynchronisationsReadsEveryPresetWhole) {
  buildLibrary();  // Keys: Bass {Deep, Sub}, Lead {Saw}; Pads: Lead {Glass}
  lumo::presets::PresetFileSettings otherSettings = lumo::presets::makeInstrumentFileSettings();
  BankLibrary other(&otherSettings);  // another process on the same data folder
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);

  std::atomic<bool> changing{true};
  std::vector<PresetMapEntries> walks;
  std::thread builder([&] {
    do {
      PresetMapEntries entries;
      FeatureList features;
      lumo::soundmap::buildPresetFeatures(entries, plugin->soundMap(), features);
      walks.push_back(entries);
    } while (changing.load());
  });

  AEffect* effect = plugin->getAeffect();
  for (int round = 0; round < 20; ++round) {
    ASSERT_NO_FATAL_FAILURE(changeAsAnotherProcess(other, round));
    // This thread is the host's GUI thread: its idles reach a synchronisation.
    for (int k = 0; k < LumoBrakVEdit::kIdleCallsPerLibrarySync; ++k)
      effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
  }
  changing = false;
  builder.join();

  ASSERT_FALSE(walks.empty());
  for (const PresetMapEntries& walk : walks) {
    // Every entry names a preset that was there when it was read, in walk
    // order; the presets the change never moves are met exactly once.
    std::map<std::string, int> met;
    for (std::size_t i = 0; i < walk.size(); ++i) {
      ++met[walk[i].name];
      if (i > 0) {
        EXPECT_GT(walk[i].presetId, walk[i - 1].presetId);
      }
    }
    for (const auto& [name, count] : met)
      EXPECT_TRUE(name == "Deep" || name == "Sub" || name == "Saw" || name == "Glass" || name == "Extra") << name;
    for (const char* unmoved : {"Deep", "Saw", "Glass"}) EXPECT_EQ(met[unmoved], 1) << unmoved;
  }
}

}  // namespace
