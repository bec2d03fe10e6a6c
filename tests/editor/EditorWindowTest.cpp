// The built instrument's editor in a real X11 window of a private Xvfb
// display, as a host opens it: effEditOpen with the window, a second of
// idle, effEditClose, and the same again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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

}  // namespace
