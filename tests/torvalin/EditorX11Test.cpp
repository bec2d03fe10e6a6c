// The instrument's editor through the wrapper in a real X11 window, on a
// private X server: it opens in the host's window, which takes the editor's
// size at the first timer tick, and it closes and opens again.

#include "tests/support/TestDisplay.h"
#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/TestFolders.h"
#include "tools/torvalinhost/X11ViewContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace torvalin_test;
using lumo::testing::TestDisplay;
using lumo::torvalinhost::X11ViewContainer;

constexpr int kEditorWidth = 1016;
constexpr int kEditorHeight = 743;

class EditorInX11 : public ::testing::Test {
protected:
  void SetUp() override {
    if (!display.running()) GTEST_SKIP() << "Xvfb could not be started";
    std::string error;
    ASSERT_TRUE(window.open(display.name().c_str(), 200, 100, error)) << error;
  }
  TestDisplay display;
  X11ViewContainer window;
};

// How many threads this process runs now.
int threadCount() {
  std::error_code error;
  int count = 0;
  for (fs::directory_iterator task("/proc/self/task", error), end; !error && task != end; task.increment(error))
    ++count;
  return count;
}

// Waits until only the test's own thread runs: the GUI toolkit's timer
// thread is detached, so it can still be on its way out when the last
// instance's destruction returns. The limit only keeps a thread that never
// ends from hanging the test.
bool onlyThisThreadRemains() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (threadCount() != 1) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(EditorInX11, TheInstrumentsEditorOpensClosesAndReopens) {
  {
    TestFolders folders(fs::path(LUMO_INSTRUMENT_PLUGIN).parent_path().string());
    LoadedWrapper wrapper(TORVALIN_MODULE);
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(effect->openEditor(&window));
      effect->idleEditor();
      effect->idleEditor();
      window.pump();
      int width = 0, height = 0;
      ASSERT_TRUE(window.windowSize(width, height));
      EXPECT_EQ(width, kEditorWidth);
      EXPECT_EQ(height, kEditorHeight);
      const AAX_Point size = effect->editorSize();
      EXPECT_EQ(size.horz, float(kEditorWidth));
      EXPECT_EQ(size.vert, float(kEditorHeight));
      effect->closeEditor();
    }
    EXPECT_EQ(window.sizeRequests(), 2) << "one resize per opening";
  }
  // Unloaded, neither the wrapper nor the instrument leaves a thread behind.
  EXPECT_TRUE(onlyThisThreadRemains()) << threadCount() << " threads";
}

TEST_F(EditorInX11, WithoutAPluginTheWindowKeepsItsSize) {
  TestFolders folders;  // no plug-in folder holds the instrument
  LoadedWrapper wrapper(TORVALIN_MODULE);
  auto effect = wrapper.instance();
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->openEditor(&window));
  effect->idleEditor();
  AAX_Point size;
  size.horz = 123.0f;
  size.vert = 45.0f;
  size = effect->editorSize(size);
  EXPECT_EQ(size.horz, 123.0f) << "left as the host passed it";
  int width = 0, height = 0;
  ASSERT_TRUE(window.windowSize(width, height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  effect->closeEditor();
  EXPECT_EQ(window.sizeRequests(), 0);
}

}  // namespace
