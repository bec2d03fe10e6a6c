// The built instrument's editor in a real X11 window of a private Xvfb
// display, as a host opens it: effEditOpen with the window, idle,
// effEditClose, and the same again; a click on the page strip flips to the
// open page.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "editor/artwork/Artwork.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "tests/support/TestDisplay.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::VstHostedPlugin;
using lumo::testing::TestDisplay;

std::uint32_t rgbOf(const juce::Image& picture, int x, int y) {
  return picture.getPixelAt(x, y).getARGB() & 0xFFFFFFu;
}

// A private display (started before the plug-in loads: its toolkit reads
// DISPLAY), a fresh data folder, the built plug-in and a host window of the
// editor's size.
class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.running()) << display.error();
    char pattern[] = "/tmp/lumo-editor-window-XXXXXX";
    data = ::mkdtemp(pattern);
    ::setenv("LUMO_DATA_DIR", data.c_str(), 1);
    plugin = std::make_unique<VstHostedPlugin>();
    ASSERT_TRUE(plugin->load(LUMO_INSTRUMENT_PLUGIN)) << plugin->error();
    plugin->open();
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    window = display.createWindow(width, height);
  }
  void TearDown() override {
    if (window != 0) display.destroyWindow(window);
    if (plugin) plugin->close();
    plugin.reset();
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
  }

  // Idles as a host does, every 20 ms, until `shown` holds: how many idles
  // a picture needs to reach the screen depends on the machine's load. The
  // limit only keeps a broken editor from hanging the test.
  template <typename Shown>
  bool idleUntil(Shown shown) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!shown()) {
      if (std::chrono::steady_clock::now() >= giveUp) return false;
      plugin->idleEditor();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  bool showsPixel(int x, int y, const juce::Image& picture) {
    return display.pixelAt(window, x, y) == rgbOf(picture, x, y);
  }

  TestDisplay display;
  std::filesystem::path data;
  std::unique_ptr<VstHostedPlugin> plugin;
  unsigned long window = 0;
};

TEST_F(EditorWindow, OpensInTheHostsWindowIdlesClosesAndOpensAgain) {
  const juce::Image page = lumo::artwork::renderArtwork(1000);
  const juce::Image bar = lumo::artwork::renderArtwork(164);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(plugin->openEditor(reinterpret_cast<void*>(window))) << "round " << round;
    // Drawn and on screen: the page's and the tool bar's pictures show.
    idleUntil([&] { return showsPixel(500, 100, page) && showsPixel(20, 28, bar); });
    EXPECT_EQ(display.childCount(window), 1) << "round " << round;
    EXPECT_EQ(display.pixelAt(window, 500, 100), rgbOf(page, 500, 100)) << "round " << round;
    EXPECT_EQ(display.pixelAt(window, 300, 500), rgbOf(page, 300, 500)) << "round " << round;
    EXPECT_EQ(display.pixelAt(window, 20, 28), rgbOf(bar, 20, 28)) << "round " << round;
    plugin->closeEditor();
    idleUntil([&] { return display.childCount(window) == 0; });
    EXPECT_EQ(display.childCount(window), 0) << "round " << round;
  }
}

TEST_F(EditorWindow, AClickOnThePageStripShowsTheOpenPageAfterTheFlip) {
  const juce::Image closed = lumo::artwork::renderArtwork(1000);
  const juce::Image open = lumo::artwork::renderArtwork(1001);
  // A place inside the open page's strip (which draws nothing) where the two
  // pages' pictures differ and no control of the closed page lies.
  namespace tables = lumo::editor::tables;
  auto onClosedControl = [](int px, int py) {
    for (const auto& row : tables::kClosedPanel) {
      if (row.widget == tables::Widget::PageFlip) continue;
      int w = row.width, h = row.height;
      if (w == 0 && (row.widget == tables::Widget::Knob || row.widget == tables::Widget::DoubleKnob)) {
        w = tables::kKnobLooks[static_cast<std::size_t>(row.look)].frameWidth;
        h = tables::kKnobLooks[static_cast<std::size_t>(row.look)].frameHeight;
      } else if (w == 0) {
        w = tables::kSwitchLooks[static_cast<std::size_t>(row.look)].frameWidth;
        h = tables::kSwitchLooks[static_cast<std::size_t>(row.look)].frameHeight;
      }
      if (px >= row.x && px < row.x + w && py >= row.y && py < row.y + h) return true;
    }
    return false;
  };
  const auto& strip = tables::kOpenPageFlip;
  int x = -1, y = -1;
  for (int py = strip.y + 2; py < strip.y + strip.height - 2 && x < 0; py += 3) {
    for (int px = strip.x + 2; px < strip.x + strip.width - 2; px += 3) {
      const int ey = py + tables::kToolBarHeight;
      if (!onClosedControl(px, py) && rgbOf(closed, px, ey) != rgbOf(open, px, ey)) {
        x = px;
        y = ey;
        break;
      }
    }
  }
  ASSERT_GE(x, 0) << "the two pages' pictures differ inside the open page's strip";
  ASSERT_TRUE(plugin->openEditor(reinterpret_cast<void*>(window)));
  idleUntil([&] { return showsPixel(x, y, closed); });
  ASSERT_EQ(display.pixelAt(window, x, y), rgbOf(closed, x, y)) << "the closed page before the click";
  // The strip lies 140..184 below the page's top, which is 31 below the editor's.
  ASSERT_TRUE(display.click(window, 500, 31 + 160));
  idleUntil([&] { return showsPixel(x, y, open); });
  EXPECT_EQ(display.pixelAt(window, x, y), rgbOf(open, x, y)) << "the open page after the flip";
  plugin->closeEditor();
  EXPECT_TRUE(idleUntil([&] { return display.childCount(window) == 0; }));
}

}  // namespace
