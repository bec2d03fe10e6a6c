// The built instrument's editor in a real X11 window of a private Xvfb
// display, as a host opens it: effEditOpen with the window, a second of
// idle, effEditClose, and the same again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "editor/artwork/Artwork.h"
#include "tools/testhost/VstHostedPlugin.h"
#include "tools/testhost/XvfbDisplay.h"

namespace {

using lumo::host::VstHostedPlugin;
using lumo::host::XvfbDisplay;

void idleFor(VstHostedPlugin& plugin, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    plugin.idleEditor();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::uint32_t rgbOf(const juce::Image& picture, int x, int y) {
  return picture.getPixelAt(x, y).getARGB() & 0xFFFFFFu;
}

TEST(EditorWindow, OpensInTheHostsWindowIdlesClosesAndOpensAgain) {
  XvfbDisplay display;  // before the plug-in loads: its toolkit reads DISPLAY
  ASSERT_TRUE(display.running()) << display.error();
  char pattern[] = "/tmp/lumo-editor-window-XXXXXX";
  const std::filesystem::path data = ::mkdtemp(pattern);
  ::setenv("LUMO_DATA_DIR", data.c_str(), 1);
  {
    VstHostedPlugin plugin;
    ASSERT_TRUE(plugin.load(LUMO_INSTRUMENT_PLUGIN)) << plugin.error();
    plugin.open();
    int width = 0, height = 0;
    ASSERT_TRUE(plugin.editorSize(width, height));
    const unsigned long window = display.createWindow(width, height);
    const juce::Image page = lumo::artwork::renderArtwork(1000);
    const juce::Image bar = lumo::artwork::renderArtwork(164);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(plugin.openEditor(reinterpret_cast<void*>(window))) << "round " << round;
      idleFor(plugin, 1000);
      EXPECT_EQ(display.childCount(window), 1) << "round " << round;
      EXPECT_EQ(display.pixelAt(window, 500, 100), rgbOf(page, 500, 100)) << "round " << round;
      EXPECT_EQ(display.pixelAt(window, 300, 500), rgbOf(page, 300, 500)) << "round " << round;
      EXPECT_EQ(display.pixelAt(window, 20, 28), rgbOf(bar, 20, 28)) << "round " << round;
      plugin.closeEditor();
      idleFor(plugin, 100);
      EXPECT_EQ(display.childCount(window), 0) << "round " << round;
    }
    display.destroyWindow(window);
    plugin.close();
  }
  EXPECT_EQ(XvfbDisplay::errorCount(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}

TEST(EditorWindow, AClickOnThePageStripShowsTheOpenPageAfterTheFlip) {
  XvfbDisplay display;
  ASSERT_TRUE(display.running()) << display.error();
  char pattern[] = "/tmp/lumo-editor-flip-XXXXXX";
  const std::filesystem::path data = ::mkdtemp(pattern);
  ::setenv("LUMO_DATA_DIR", data.c_str(), 1);
  {
    VstHostedPlugin plugin;
    ASSERT_TRUE(plugin.load(LUMO_INSTRUMENT_PLUGIN)) << plugin.error();
    plugin.open();
    int width = 0, height = 0;
    ASSERT_TRUE(plugin.editorSize(width, height));
    const unsigned long window = display.createWindow(width, height);
    const juce::Image closed = lumo::artwork::renderArtwork(1000);
    const juce::Image open = lumo::artwork::renderArtwork(1001);
    // A place on the page's picture where the two pages differ and no
    // control lies: the margins beside the page strip.
    int x = -1, y = -1;
    for (const auto& [cx, cy] : {std::pair{4, 200}, std::pair{1012, 200}, std::pair{4, 60}, std::pair{1012, 60},
                                 std::pair{4, 400}, std::pair{1012, 400}}) {
      if (rgbOf(closed, cx, cy) != rgbOf(open, cx, cy)) {
        x = cx;
        y = cy;
        break;
      }
    }
    ASSERT_GE(x, 0) << "the two pages' pictures differ in a margin";
    ASSERT_TRUE(plugin.openEditor(reinterpret_cast<void*>(window)));
    idleFor(plugin, 500);
    EXPECT_EQ(display.pixelAt(window, x, y), rgbOf(closed, x, y));
    // The strip lies 140..184 below the page's top, which is 31 below the editor's.
    ASSERT_TRUE(display.click(window, 500, 31 + 160));
    idleFor(plugin, 1600);
    EXPECT_EQ(display.pixelAt(window, x, y), rgbOf(open, x, y)) << "the open page after the flip";
    plugin.closeEditor();
    idleFor(plugin, 100);
    display.destroyWindow(window);
    plugin.close();
  }
  EXPECT_EQ(XvfbDisplay::errorCount(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}

}  // namespace
