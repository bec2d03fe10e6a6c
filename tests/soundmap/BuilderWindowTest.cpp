// The map build behind its progress window, on a real (virtual) display:
// the window follows the build to its end, and a cancel stops the build
// within its walk without killing its thread.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

#include "presets/CCPFileIO.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/PresetMapBuilder.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;

// Pumps the message loop until `done` holds (or a generous limit passes,
// which fails the test rather than hanging it).
template <typename Done>
bool pumpUntil(Done done) {
  for (int i = 0; i < 60000 && !done(); ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  return done();
}

// A private display and JUCE's GUI side on this thread for each test,
// started as the plug-in starts it.
class BuilderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.running()) << display.error(); }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
  juce::File cacheFile() const { return data.file("save").getChildFile("presetCache.dat"); }
};

// Holds the build in its walk until the builder is asked to stop, so the
// cancel below always lands in the middle of the walk.
class HeldSupport : public LibrarySoundMapSupport {
 public:
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetSound(int32_t id) override {
    if (++read_ > 3) {
      holding = true;
      while (builder != nullptr && !builder->threadShouldExit()) juce::Thread::sleep(1);
    }
    return LibrarySoundMapSupport::openPresetSound(id);
  }
  juce::Thread* builder = nullptr;
  std::atomic<bool> holding{false};

 private:
  int read_ = 0;
};

TEST_F(BuilderWindowTest, TheWindowFollowsTheBuildToItsEnd) {
  library.addThreeFamilies(30);
  LibrarySoundMapSupport support;
  PresetMapBuilder builder(support);
  std::optional<MapBuildResult> finished;
  builder.launch([&](const MapBuildResult& result) { finished = result; });
  EXPECT_TRUE(builder.getAlertWindow()->isShowing());
  EXPECT_EQ(builder.getAlertWindow()->getName(), "busy...");
  ASSERT_TRUE(pumpUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(finished->outcome, MapBuildOutcome::Completed);
  EXPECT_EQ(finished->presetCount, 30);
  EXPECT_FALSE(builder.getAlertWindow()->isShowing());
  EXPECT_TRUE(cacheFile().existsAsFile());
}

TEST_F(BuilderWindowTest, CancellingStopsTheBuildAndKeepsTheOldMap) {
  library.addThreeFamilies(30);
  writeBytes(cacheFile(), "old cache");
  HeldSupport support;
  PresetMapBuilder builder(support);
  support.builder = &builder;
  std::optional<MapBuildResult> finished;
  builder.launch([&](const MapBuildResult& result) { finished = result; });
  // The user presses "Cancel" while the walk goes on.
  ASSERT_TRUE(pumpUntil([&] { return support.holding.load(); }));
  builder.getAlertWindow()->exitModalState(0);
  ASSERT_TRUE(pumpUntil([&] { return finished.has_value(); }));

  EXPECT_EQ(finished->outcome, MapBuildOutcome::Cancelled);
  // The walk returned on its own, at the end of the batch it was opening: a
  // killed thread would have left no result at all.
  EXPECT_GE(finished->presetCount, 1);
  EXPECT_LT(finished->presetCount, 30);
  EXPECT_EQ(readBytes(cacheFile()), "old cache");
}

}  // namespace
}  // namespace lumo::soundmap
