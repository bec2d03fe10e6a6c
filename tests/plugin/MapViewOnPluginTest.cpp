// The map view on the plug-in itself, on a private display, while an audio
// thread renders: a click on a preset's button loads that preset into the
// plug-in's record, and a press and drag on the map morph the plug-in's
// sound continuously.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "platform/vst2/VstPluginEntry.h"
#include "soundmap/MapBuild.h"
#include "soundmap/PresetMapComponent.h"
#include "tests/soundmap/SyntheticMouse.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace {

using namespace lumo::soundmap;
namespace ids = lumo::plugin;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// What the browser does with a selection: it loads the preset.
struct LoadingSelector : IPresetSelector {
  explicit LoadingSelector(ISoundMapSupport& s) : support(s) {}
  void selectEntry(PresetMapEntry* entry) override { support.loadPresetAt(entry->presetId); }
  ISoundMapSupport& support;
};

// Renders 256-frame blocks on its own thread until it is destroyed.
class AudioThread {
 public:
  explicit AudioThread(LumoBrakV& plugin) : plugin_(plugin) {
    plugin_.setSampleRate(44100.0f);
    plugin_.resume();
    thread_ = std::thread([this] {
      std::vector<float> left(256), right(256), inLeft(256), inRight(256);
      float* outputs[] = {left.data(), right.data()};
      float* inputs[] = {inLeft.data(), inRight.data()};
      while (running_.load()) {
        plugin_.processReplacing(inputs, outputs, 256);
        ++blocks;
      }
    });
  }
  ~AudioThread() {
    running_ = false;
    thread_.join();
  }
  std::atomic<int> blocks{0};

 private:
  LumoBrakV& plugin_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

class MapViewOnPluginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.running()) << display.error(); }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  lumo::testing::TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
};

TEST_F(MapViewOnPluginTest, AClickLoadsItsPresetAndADragMorphsTheSoundWhileTheAudioRuns) {
  library.addBank(0, "Sounds", {"Leads", "Basses"});
  library.addPreset(0, 0, 0, "Low", library.sound({{ids::CUT_OFF, 0.2f}, {ids::EMPHASIS, 0.1f}}));
  library.addPreset(0, 0, 1, "High", library.sound({{ids::CUT_OFF, 0.8f}, {ids::EMPHASIS, 0.9f}}));
  library.addPreset(0, 1, 0, "Deep", library.sound({{ids::CUT_OFF, 0.5f}, {ids::LEVEL_NOISE, 0.9f}}));
  auto plugin = std::unique_ptr<LumoBrakV>(static_cast<LumoBrakV*>(createEffectInstance(&hostCallback)));
  SilentMapBuildMonitor monitor;
  ASSERT_EQ(runMapBuild(plugin->soundMap(), monitor).outcome, MapBuildOutcome::Completed);

  AudioThread audio(*plugin);
  CPresetMapComponent map(plugin->soundMap());
  LoadingSelector selector(plugin->soundMap());
  map.setPresetSelector(&selector);
  SyntheticMouse mouse(map);
  auto liveCutoff = [&] { return plugin->soundMap().getParameterValue(ids::CUT_OFF, *plugin->currentRecord()); };

  ASSERT_EQ(map.buttonCount(), 3);
  for (int i = 0; i < map.buttonCount(); ++i) {
    const PresetMapEntry& entry = *map.button(i)->entry();
    SCOPED_TRACE(entry.name);
    mouse.click(map.button(i)->getBounds().getCentre().toFloat());
    ISoundMapSupport::ProgramRecord stored;
    ASSERT_TRUE(plugin->soundMap().readPresetProgram(entry.presetId, stored));
    EXPECT_EQ(liveCutoff(), plugin->soundMap().getParameterValue(ids::CUT_OFF, stored));
    EXPECT_EQ(plugin->soundMap().presetNameAt(entry.presetId), entry.name);
  }

  // Only the two Lead presets shown: a press beside the middle of the line
  // between them blends them equally, a drag towards "High" moves the
  // cutoff up step by step.
  map.applyCategoryFilter(1 << 3);
  const PresetMapButton* low = nullptr;
  const PresetMapButton* high = nullptr;
  for (int i = 0; i < map.buttonCount(); ++i) {
    if (juce::String(map.button(i)->entry()->name) == "Low") low = map.button(i);
    if (juce::String(map.button(i)->entry()->name) == "High") high = map.button(i);
  }
  ASSERT_TRUE(low != nullptr && high != nullptr);
  const juce::Point<float> a = low->getBounds().toFloat().getCentre();
  const juce::Point<float> b = high->getBounds().toFloat().getCentre();
  const juce::Point<float> across = juce::Point<float>(a.y - b.y, b.x - a.x) / a.getDistanceFrom(b) * 30.0f;
  const juce::Point<float> start = (a + b) * 0.5f + across;
  mouse.press(start);
  EXPECT_NEAR(liveCutoff(), 0.5f, 1e-3f) << "equally far from both presets: the mean";
  std::vector<float> path{liveCutoff()};
  for (int step = 1; step <= 10; ++step) {
    mouse.drag(start + (b + across * 0.5f - start) * (float(step) / 10.0f));
    path.push_back(liveCutoff());
  }
  mouse.release(b + across * 0.5f);
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_GE(path[i], path[i - 1]) << "step " << i;
  EXPECT_GT(path.back(), 0.7f);
  EXPECT_FALSE(plugin->liveProgram().processLock().isProcessLocked());
  EXPECT_GT(audio.blocks.load(), 0);
}

}  // namespace
