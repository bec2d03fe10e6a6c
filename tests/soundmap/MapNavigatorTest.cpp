// The map navigator beside a viewport: its frame follows the visible part,
// dragging the frame scrolls the viewport (never past an edge), its marker
// shows where a preset lies, and its snapshot follows size changes.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "soundmap/MapNavigator.h"
#include "tests/soundmap/SyntheticMouse.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace lumo::soundmap {
namespace {

// A viewed component that paints its left half black and its right half
// white, so the snapshot shows which part is which.
struct HalfPainted : juce::Component {
  void paint(juce::Graphics& g) override {
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.fillRect(getLocalBounds().removeFromLeft(getWidth() / 2));
  }
};

class MapNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.running()) << display.error();
    viewport.setScrollBarsShown(false, false);
    viewport.setViewedComponent(&map, false);
    viewport.setBounds(0, 0, 512, 512);
    navigator.setBounds(0, 0, 200, 200);
  }
  void zoom(int mapSize) { map.setSize(mapSize, mapSize); }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  HalfPainted map;
  ObservableViewport viewport{"map viewport"};
  CMapNavigator navigator{&viewport};
};

TEST_F(MapNavigatorTest, AtZoomOneTheFrameCoversTheWholeMapAndStays) {
  zoom(512);
  navigator.updateVisibleArea();
  EXPECT_EQ(navigator.visibleFraction(), juce::Rectangle<float>(0, 0, 1, 1));
  SyntheticMouse mouse(navigator);
  mouse.press({100, 100});
  mouse.drag({180, 150});
  mouse.release({180, 150});
  EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(0, 0));
}

TEST_F(MapNavigatorTest, DraggingTheFrameScrollsTheViewNeverPastTheEdge) {
  zoom(1024);  // zoom 2: the viewport shows a quarter of the map
  EXPECT_EQ(navigator.visibleFraction(), juce::Rectangle<float>(0, 0, 0.5f, 0.5f));
  SyntheticMouse mouse(navigator);
  struct DragCase {
    const char* what;
    juce::Point<float> from, to;
    juce::Point<int> view;
  };
  for (const DragCase& c : {DragCase{"right by half the navigator", {50, 50}, {150, 50}, {512, 0}},
                            DragCase{"back left, then down past the edge", {150, 50}, {50, 250}, {0, 512}},
                            DragCase{"a press outside the frame", {150, 50}, {50, 50}, {0, 512}},
                            DragCase{"up and right by a quarter", {50, 150}, {100, 100}, {256, 256}}}) {
    SCOPED_TRACE(c.what);
    mouse.press(c.from);
    for (int step = 1; step <= 4; ++step) mouse.drag(c.from + (c.to - c.from) * (float(step) / 4));
    mouse.release(c.to);
    EXPECT_EQ(viewport.getViewPosition(), c.view);
    // The frame follows the scrolled viewport.
    EXPECT_EQ(navigator.visibleFraction().getPosition(), c.view.toFloat() / 1024.0f);
  }
  const juce::Image picture = renderComponent(navigator, "navigator");
  const juce::Colour onFrame = picture.getPixelAt(50, 100);  // its left edge, over the map's black half
  EXPECT_GT(onFrame.getRed(), 100);
  EXPECT_LT(onFrame.getGreen(), 40) << "the red frame at the viewport's place";
}

TEST_F(MapNavigatorTest, TheMarkerShowsWhereThePresetLies) {
  PresetMapEntry entry;
  entry.category = 3;
  EXPECT_FALSE(navigator.marker().isVisible());
  // Map place -> the marker's corner in the 200 x 200 navigator; a preset on
  // the far edge keeps its whole marker inside.
  const struct {
    float x, y;
    int left, top;
  } cases[] = {{512, 256, 100, 50}, {0, 0, 0, 0}, {1023, 1023, 191, 191}, {1023, 100, 191, 19}};
  for (const auto& c : cases) {
    entry.x = c.x;
    entry.y = c.y;
    navigator.showEntry(&entry);
    EXPECT_EQ(navigator.marker().getBounds(), juce::Rectangle<int>(c.left, c.top, 9, 9)) << c.x << ", " << c.y;
  }
  EXPECT_TRUE(navigator.marker().isVisible());
  EXPECT_EQ(navigator.marker().category(), 3);
  EXPECT_TRUE(navigator.marker().getToggleState()) << "drawn with the red outline";
  navigator.showEntry(nullptr);
  EXPECT_FALSE(navigator.marker().isVisible());
}

TEST_F(MapNavigatorTest, TheSnapshotFollowsTheMapsSizeAfterTheDelay) {
  zoom(512);
  ASSERT_TRUE(pumpUntil([&] { return navigator.snapshot().getWidth() == 512; }));
  zoom(1024);
  EXPECT_EQ(navigator.snapshot().getWidth(), 1024) << "a new size of the map is taken at once";
  navigator.setBounds(0, 0, 150, 150);  // a new size of the navigator: after the delay
  ASSERT_TRUE(pumpUntil([&] { return !navigator.isTimerRunning(); }));
  const juce::Image picture = renderComponent(navigator, "navigator-snapshot");
  EXPECT_EQ(picture.getPixelAt(30, 100).getBrightness(), 0.0f) << "the map's left half";
  EXPECT_GT(picture.getPixelAt(120, 100).getBrightness(), 0.9f) << "the map's right half";

  navigator.setViewport(nullptr);
  EXPECT_EQ(viewport.viewportListener(), nullptr);
  SyntheticMouse mouse(navigator);
  mouse.press({30, 30});
  mouse.drag({120, 120});
  mouse.release({120, 120});
  EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(0, 0)) << "without a viewport drags do nothing";
}

}  // namespace
}  // namespace lumo::soundmap
