// The plug-in object as the sound map's door: a map build reads every preset
// apart from the live sound (no change the user hears, no host or editor
// callback, no silenced audio), what it reads equals what a load gives, and
// the live operations reach the instrument.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "platform/vst2/VstPluginEntry.h"
#include "soundmap/MapBuild.h"
#include "soundmap/PresetCache.h"
#include "soundmap/SoundFeatures.h"

namespace {

using lumo::plugin::ProgramRecord;
using lumo::testing::TestDataFolder;
using lumo::soundmap::MapBuildMonitor;
using lumo::soundmap::MapBuildOutcome;
using lumo::testing::GeneratedLibrary;
namespace ids = lumo::plugin;

std::atomic<int> automations{0};
std::atomic<int> displayUpdates{0};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  if (opcode == audioMasterAutomate) ++automations;
  if (opcode == audioMasterUpdateDisplay) ++displayUpdates;
  return opcode == audioMasterVersion ? 2400 : 0;
}

// Notes whether the audio was ever silenced while the build went on.
class WatchingMonitor : public MapBuildMonitor {
 public:
  explicit WatchingMonitor(const ProcessLockImpl& lock) : lock_(lock) {}
  void reportProgress(double, const std::string&) override { silenced = silenced || lock_.isProcessLocked(); }
  bool stopRequested() override { return false; }
  bool silenced = false;

 private:
  const ProcessLockImpl& lock_;
};

class SoundMapSupportTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  GeneratedLibrary library;

  static std::unique_ptr<LumoBrakV> make() {
    return std::unique_ptr<LumoBrakV>(static_cast<LumoBrakV*>(createEffectInstance(&hostCallback)));
  }
};

TEST_F(SoundMapSupportTest, AMapBuildLeavesTheSoundAsItWasAndCallsNoOne) {
  library.addThreeFamilies(12);
  auto plugin = make();
  ASSERT_EQ(plugin->soundMap().loadPresetAt(2001002), 0);
  plugin->setParameter(ids::CUT_OFF, 0.123f);  // an edited, unsaved sound
  const ProgramRecord before = *plugin->currentRecord();
  automations = 0;
  displayUpdates = 0;

  WatchingMonitor monitor(plugin->liveProgram().processLock());
  lumo::soundmap::MapBuildResult result;
  std::thread builder([&] { result = lumo::soundmap::runMapBuild(plugin->soundMap(), monitor); });
  builder.join();

  ASSERT_EQ(result.outcome, MapBuildOutcome::Completed);
  EXPECT_EQ(result.presetCount, 12);
  EXPECT_EQ(std::memcmp(&before, plugin->currentRecord(), sizeof before), 0);
  EXPECT_EQ(automations.load(), 0);
  EXPECT_EQ(displayUpdates.load(), 0);
  EXPECT_FALSE(monitor.silenced);
  EXPECT_EQ(lumo::soundmap::readSoundMapEntries(plugin->soundMap()).size(), 12u);
}

TEST_F(SoundMapSupportTest, ThePresetsTheBuildReadsSoundAsTheyDoWhenLoaded) {
  library.addBank(0, "Mixed", {"Leads", "Basses"});
  library.addPreset(0, 0, 0, "Plain", library.sound({{ids::CUT_OFF, 0.3f}, {ids::LEVEL_OSC3, 0.7f}}));
  library.addPreset(0, 0, 1, "Switched", library.sound({{ids::ON_OSC3, 1.0f}, {ids::LEVEL_OSC3, 0.7f}}));
  library.addPreset(0, 1, 0, "Curves", [&] {
    ProgramRecord r = library.sound({{ids::EMPHASIS, 0.9f}, {ids::ARP_MODE, 0.4f}});
    r.curves[1].points[10] = 0.5f;
    return r;
  }());
  auto plugin = make();
  ISoundMapSupport& support = plugin->soundMap();
  int compared = 0;
  for (int32_t id = support.nextPresetIndex(-1); id >= 0; id = support.nextPresetIndex(id), ++compared) {
    ProgramRecord read{};
    ASSERT_TRUE(support.readPresetProgram(id, read));
    ASSERT_EQ(support.loadPresetAt(id), 0);
    const int category = support.getPresetCategory(id);
    EXPECT_EQ(lumo::soundmap::presetFeatures(support, category, read),
              lumo::soundmap::presetFeatures(support, category, support.getCurrentProgram()))
        << id;
  }
  EXPECT_EQ(compared, 3);
}

TEST_F(SoundMapSupportTest, LiveOperationsReachTheInstrument) {
  library.addBank(0, "Bank", {"Pads"});
  library.addPreset(0, 0, 0, "Soft", library.sound({{ids::CUT_OFF, 0.25f}}));
  library.addPreset(0, 0, 1, "Hard", library.sound({{ids::CUT_OFF, 0.75f}}));
  auto plugin = make();
  ISoundMapSupport& support = plugin->soundMap();

  ASSERT_EQ(support.loadPresetAt(1001002), 0);
  EXPECT_FLOAT_EQ(plugin->getParameter(ids::CUT_OFF), 0.75f);
  EXPECT_EQ(plugin->presetSession().currentPresetIndex(), 1);
  EXPECT_EQ(support.getPresetCategory(1001002), 1);
  EXPECT_EQ(support.presetNameAt(1001001), "Soft");
  EXPECT_EQ(support.getPresetAuthor(1001001), "Bank");

  // A value written into a record stays there; a live one reaches the sound.
  ProgramRecord record = support.getCurrentProgram();
  support.setParameterValue(ids::EMPHASIS, &record, 0.9f);
  EXPECT_NE(plugin->getParameter(ids::EMPHASIS), 0.9f);
  support.setParameterValue(ids::EMPHASIS, nullptr, 0.6f);
  EXPECT_FLOAT_EQ(plugin->getParameter(ids::EMPHASIS), 0.6f);

  // A whole program replaces the live one and is applied, host included.
  automations = 0;
  support.setCurrentProgram(record);
  EXPECT_FLOAT_EQ(plugin->getParameter(ids::EMPHASIS), 0.9f);
  EXPECT_EQ(automations.load(), 48);
  EXPECT_FALSE(plugin->liveProgram().processLock().isProcessLocked());

  EXPECT_EQ(support.getProcessLock(), &plugin->liveProgram().processLock());
  EXPECT_EQ(support.getPresetFileSettings(), plugin->presetFileSettings());
  EXPECT_EQ(support.getMapBackgroundPath(true), data.path() + "\\save\\mapBackground.png");
}

TEST_F(SoundMapSupportTest, PresetLoadsWhileTheAudioRunsNeverStallEitherSide) {
  library.addThreeFamilies(6);
  auto plugin = make();
  plugin->setSampleRate(44100.0f);
  plugin->resume();
  std::atomic<bool> loading{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> left(256), right(256), inLeft(256), inRight(256);
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {inLeft.data(), inRight.data()};
    while (loading.load()) {
      plugin->processReplacing(inputs, outputs, 256);
      ++blocks;
    }
  });
  // The loads start once the audio runs: on a busy machine the thread may
  // otherwise be scheduled only after the last load.
  while (blocks.load() == 0) std::this_thread::yield();
  // Each load waits for the audio block in progress, then rewrites the record.
  for (int round = 0; round < 30; ++round)
    ASSERT_EQ(plugin->soundMap().loadPresetAt(1001001 + 1000000 * (round % 3)), 0);
  loading = false;
  audio.join();
  EXPECT_FALSE(plugin->liveProgram().processLock().isProcessLocked());
  EXPECT_GT(blocks.load(), 0);
  EXPECT_EQ(plugin->presetSession().currentBankIndex(), 2);  // the last load, round 29
}

}  // namespace
