// The "Sound MAP" window on the plug-in itself, on a private display: a
// click on a preset in the list loads it into the instrument (its record
// then holds that preset's values), a preset whose load fails changes
// nothing and is not shown, and the window is opened, hidden, shown, closed
// and destroyed over and over while the audio thread renders.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "soundmap/MapBuild.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetBrowserWindow.h"
#include "soundmap/PresetCache.h"
#include "soundmap/PresetId.h"
#include "soundmap/SoundMapWindow.h"
#include "tests/soundmap/BrowserTestSupport.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/TestDisplay.h"

namespace {

using lumo::plugin::ProgramRecord;
using lumo::soundmap::PresetBrowser;
using lumo::soundmap::PresetMapEntry;
using lumo::soundmap::testing::BrowserLibrary;
using lumo::soundmap::testing::click;
using lumo::soundmap::testing::pump;
using lumo::soundmap::testing::ToolbarStandIn;

class SoundMapWindowTest : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.running()) << display.error();
    BrowserLibrary{library};
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    ISoundMapSupport& support = plugin->soundMap();
    lumo::soundmap::SilentMapBuildMonitor monitor;
    ASSERT_EQ(lumo::soundmap::runMapBuild(support, monitor).outcome, lumo::soundmap::MapBuildOutcome::Completed);
    // The map still lists a preset removed since it was built.
    lumo::soundmap::PresetMapEntries entries = lumo::soundmap::readSoundMapEntries(support);
    PresetMapEntry gone = entries.front();
    gone.presetId = packPresetId(0, 2, 7);
    lumo::soundmap::setEntryText(gone.name, "Gone");
    entries.push_back(gone);
    ASSERT_TRUE(
        lumo::soundmap::writePresetCache(entries, support.getPresetCachePath(), support.getPresetFileSettings()));
  }
  void TearDown() override {
    toolbar.destroy();  // the window goes before the plug-in
    plugin.reset();
  }

  PresetBrowser& browser() { return toolbar.browser(); }
  void clickRow(const char* name) {
    lumo::soundmap::PresetListComponent& list = browser().list();
    for (int row = 0; row < list.rowCount(); ++row) {
      if (std::strcmp(list.entryAtRow(row)->name, name) != 0) continue;
      list.table().scrollToEnsureRowIsOnscreen(row);
      click(list.table(), list.table().getRowPosition(row, true).getCentre());
      return;
    }
    ADD_FAILURE() << name << " is not in the list";
  }
  void showList() {
    click(*browser().bar().buttonFor("SL"));
    pump();
  }
  // Every parameter of the table in two records agrees, but for the
  // library position the plug-in keeps in its record.
  void expectSameSound(const ProgramRecord& a, const ProgramRecord& b) {
    int compared = 0;
    ISoundMapSupport& support = plugin->soundMap();
    for (int index = support.getNextParameterIndex(-1); index >= 0; index = support.getNextParameterIndex(index)) {
      if (index == lumo::plugin::BANK_POSITION || index == lumo::plugin::SUB_BANK_POSITION ||
          index == lumo::plugin::PRESET_POSITION)
        continue;
      EXPECT_EQ(support.getParameterValue(index, a), support.getParameterValue(index, b)) << "parameter " << index;
      ++compared;
    }
    EXPECT_GT(compared, 48);
  }

  lumo::testing::TestDisplay display;
  lumo::testing::GeneratedLibrary library;
  std::unique_ptr<LumoBrakV> plugin;
  ToolbarStandIn toolbar;
};

TEST_F(SoundMapWindowTest, AClickInTheListLoadsThatPresetIntoThePlugin) {
  toolbar.toggle(plugin->soundMap());
  showList();
  for (const char* name : {"Pad4", "Bass2", "Lead7"}) {
    SCOPED_TRACE(name);
    clickRow(name);
    ASSERT_NE(browser().currentEntry(), nullptr);
    EXPECT_STREQ(browser().currentEntry()->name, name);
    const int32_t id = browser().currentEntry()->presetId;
    EXPECT_EQ(plugin->soundMap().presetNameAt(id), name);
    EXPECT_FLOAT_EQ(plugin->getParameter(lumo::plugin::CUT_OFF), BrowserLibrary::cutoffOf(name));
    ProgramRecord stored{};
    ASSERT_TRUE(plugin->soundMap().readPresetProgram(id, stored));
    expectSameSound(*plugin->currentRecord(), stored);
  }

  const ProgramRecord before = *plugin->currentRecord();
  clickRow("Gone");  // its load fails: nothing changes, nothing is shown
  EXPECT_STREQ(browser().currentEntry()->name, "Lead7");
  EXPECT_EQ(browser().bar().presetNameField().getText(), "Lead7");
  EXPECT_STREQ(browser().list().selectedEntry()->name, "Lead7");
  EXPECT_EQ(std::memcmp(&before, plugin->currentRecord(), sizeof before), 0);
  EXPECT_EQ(plugin->presetSession().currentPresetIndex(), 1);
}

TEST_F(SoundMapWindowTest, OpenHideShowCloseWhileTheAudioRuns) {
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    while (!stop.load()) {
      plugin->processReplacing(nullptr, outs, 256);
      for (float v : left) finite = finite && std::isfinite(v);
      ++blocks;
    }
  });

  const char* picks[] = {"Bass1", "Pad5", "Lead6", "Bass3"};
  for (int cycle = 0; cycle < 8; ++cycle) {
    toolbar.toggle(plugin->soundMap());  // open
    ASSERT_TRUE(toolbar.window->isVisible());
    showList();
    clickRow(picks[cycle % 4]);
    EXPECT_STREQ(browser().currentEntry()->name, picks[cycle % 4]);
    toolbar.toggle(plugin->soundMap());  // hide
    toolbar.setPendingPreset(browser().entries()[std::size_t(cycle % 7)].presetId);
    toolbar.toggle(plugin->soundMap());  // show
    toolbar.showPendingPreset();
    pump(5);
    if (cycle % 2 == 0) {
      juce::MessageManager::callAsync([this] { toolbar.close(); });  // as from inside the window
      pump(5);
    } else {
      toolbar.destroy();  // as the editor's close
    }
    EXPECT_EQ(toolbar.window, nullptr);
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  EXPECT_TRUE(finite.load());
  EXPECT_FALSE(plugin->liveProgram().processLock().isProcessLocked());
}

}  // namespace
