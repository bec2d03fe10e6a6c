// The scrollable pane's conversions, bars, automatic scrolling and menu,
// and the curve pane's tools.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gui/COptionMenu.h"
#include "tests/widgets/support/WidgetBench.h"
#include "widgets/LumoACurvePane.h"

using namespace lumo::widgets::test;

namespace {

// A pane that records what reaches its content.
class ProbePane : public LumoScrollablePane {
 public:
  // A 210 by 110 pane. The pixel test expects a content area of 200 by 100, the track in (60, 60,
  // 60) and the thumb in (200, 200, 200).
  ProbePane(float xMin, float xMax, float yMin, float yMax)
      : LumoScrollablePane(210, 110, xMin, xMax, yMin, yMax, 10, 10, CColor(20, 20, 20), CColor(60, 60, 60),
                           CColor(200, 200, 200), CColor(1, 1, 1), CColor(250, 0, 0), CColor(0, 0, 250)) {}
  std::vector<std::string> events;
  // The visible model window from the last paint, which the zoom test reads.
  float left = 0, right = 0, bottom = 0, top = 0;
  void paintContent(float xLeft, float xRight, float yBottom, float yTop, int w, int h) override {
    left = xLeft;
    right = xRight;
    bottom = yBottom;
    top = yTop;
  }
  // The recorded handlers return true, which marks the event as taken. Mouse-over returns false
  // and is not logged.
  bool onPaneMouseDown(float x, float y, int b) override { return note("down", x, y); }
  bool onPaneMouseUp(float x, float y, int b) override { return note("up", x, y); }
  bool onPaneMouseOver(float x, float y, int b) override { return false; }
  bool onPaneMouseDrag(float x, float y, int b) override { return note("drag", x, y); }
  void useMenu() {
    // The menu is stored in the pane's optionMenu_ with the pane as its listener. Its entries are
    // "First", a separator and "Second".
    optionMenu_ = new COptionMenu(CRect(0, 0, 0, 0), this);
    optionMenu_->addEntry("First");
    optionMenu_->addEntry("-");
    optionMenu_->addEntry("Second");
  }
  ~ProbePane() override {
    // The pane detaches itself as listener before it drops its menu reference. A pane that never
    // called useMenu has nothing to release.
    if (optionMenu_ == nullptr) return;
    optionMenu_->setListener(nullptr);
    optionMenu_->forget();
    optionMenu_ = nullptr;
  }
  int chosen = -1;
  void menuItemChosen(int index) override { chosen = index; }

 private:
  bool note(const char* what, float x, float y) {
    char text[64];
    // Three decimals suffice, since the tests match only the word before the coordinates.
    std::snprintf(text, sizeof text, "%s %.3f %.3f", what, x, y);
    events.push_back(text);
    return true;
  }
};

TEST(ScrollablePane, ZoomAndScrollChooseTheVisibleWindow) {
  struct Case {
    float xMax;
    float zoom, scroll;
    float left, right;
  };
  // Zoom 0 shows one model unit and zoom 1 the whole range. In the last case half of the range of
  // 3 (1.5 units) is visible, and scroll 1 puts it at the right end, 1.5 to 3.
  const Case cases[] = {
      {384, 0.0f, 0.0f, 0.0f, 1.0f},    // one model unit across the content
      {384, 1.0f, 0.0f, 0.0f, 384.0f},  // the whole range
      {1, 0.0f, 0.7f, 0.0f, 1.0f},      // a range of 1 always shows everything
      {3, 0.25f, 1.0f, 1.5f, 3.0f},     // visible share 0.5, scrolled right: the right half
  };
  for (const Case& c : cases) {
    ProbePane pane(0, c.xMax, 0, 1);
    pane.setHorizontalZoom(c.zoom);
    pane.setHorizontalScroll(c.scroll);
    WidgetBench bench;
    bench.add(&pane, 0, 0);
    bench.render();
    EXPECT_NEAR(pane.left, c.left, 1e-4) << c.xMax << " " << c.zoom;
    EXPECT_NEAR(pane.right, c.right, 1e-4) << c.xMax << " " << c.zoom;
    // Detaches the stack-allocated pane before the loop iteration ends and the pane is destroyed.
    bench.root->removeChild(&pane);
  }
}

TEST(ScrollablePane, ThumbTouchesTheTrackEndWhenScrolledRight) {
  WidgetBench bench;
  ProbePane pane(0, 3, 0, 1);
  pane.setHorizontalZoom(0.25f);  // half the range visible
  pane.setHorizontalScroll(1.0f);
  bench.add(&pane, 100, 100);
  bench.render();
  // Content 200 x 100; the track 160 long; the thumb 80 long, from 80 to 159.
  EXPECT_EQ(bench.pixel(100 + 158, 100 + 105), juce::Colour(200, 200, 200));
  EXPECT_EQ(bench.pixel(100 + 81, 100 + 105), juce::Colour(200, 200, 200));
  EXPECT_EQ(bench.pixel(100 + 78, 100 + 105), juce::Colour(60, 60, 60));
  bench.root->removeChild(&pane);
}

// The press starts inside the content. 15 pixels past its right edge scroll 2.5 pixels of the 200
// wide content, and 40 past add only the 3-pixel maximum, for 5.5/200.
TEST(ScrollablePane, ADragOutsideTheContentScrollsByUpToThreePixelsAStep) {
  WidgetBench bench;
  ProbePane pane(0, 384, 0, 1);
  pane.setHorizontalZoom(0.0f);
  bench.add(&pane, 100, 100);
  bench.down(150, 150);
  bench.moveTo(100 + 200 + 15, 150);  // 15 pixels right of the content
  EXPECT_NEAR(pane.horizontalScroll(), 2.5f / 200, 1e-6);
  bench.moveTo(100 + 200 + 40, 150);
  EXPECT_NEAR(pane.horizontalScroll(), (2.5f + 3.0f) / 200, 1e-6);
  bench.up(100 + 240, 150);
  // The drag's points were kept inside the content.
  EXPECT_EQ(pane.events.back().rfind("up ", 0), 0u);
  bench.root->removeChild(&pane);
}

TEST(ScrollablePane, BarClicksReachNoContentButTheirReleaseDoes) {
  WidgetBench bench;
  ProbePane pane(0, 384, 0, 1);
  bench.add(&pane, 100, 100);
  // y 105 lies in the 10-pixel bar below the 100-pixel content. The press there scrolls the pane
  // and is not passed on, but the release still is.
  bench.click(100 + 50, 100 + 105);  // the horizontal track
  EXPECT_EQ(pane.events.size(), 1u);
  EXPECT_EQ(pane.events[0].rfind("up ", 0), 0u);
  EXPECT_GT(pane.horizontalScroll(), 0.0f);
  bench.root->removeChild(&pane);
}

TEST(ScrollablePane, ARightClickOpensTheMenuAndItsReleaseReachesNoSubclass) {
  WidgetBench bench;
  ProbePane pane(0, 384, 0, 1);
  pane.useMenu();
  bench.add(&pane, 100, 100);
  bench.script.chooseMenuEntry({"Second"});
  // The right press opens the menu and the script picks "Second". Neither the press nor its
  // release reaches the pane's handlers.
  bench.click(150, 150, kRButton);
  EXPECT_TRUE(pane.events.empty());
  EXPECT_EQ(pane.chosen, 1);  // counted without separators
  ASSERT_EQ(bench.script.menusShown().size(), 1u);
  // The menu opens at the click point, its top offset by the bench's kTop.
  EXPECT_EQ(bench.script.menusShown()[0].area.left, 150);
  EXPECT_EQ(bench.script.menusShown()[0].area.top, 150 + WidgetBench::kTop);
  EXPECT_EQ(bench.aframe->getOverlayView(), nullptr);
  bench.root->removeChild(&pane);
}

// ---- the curve pane ----

class Curve : public LumoACurvePane {
 public:
  Curve() : LumoACurvePane(100, 60, 10, 10, CColor(60, 60, 60), CColor(200, 200, 200)) {}
  int edits = 0;
  void curveEdited() override { ++edits; }
};

struct CurvePane : ::testing::Test {
  WidgetBench bench;
  Curve* curve = new Curve();
  // The curve is 100 by 60 pixels with the bench at the origin, so clicks at (20, 20) fall inside
  // it.
  CurvePane() { bench.add(curve, 0, 0); }
  // Model coordinates reach the pane through its handlers directly.
  void stroke(float x0, float y0, float x1, float y1) {
    // Model coordinates go straight to the pane's handlers, with no pixel conversion.
    curve->onPaneMouseDown(x0, y0, kLButton);
    curve->onPaneMouseDrag(x1, y1, kLButton);
    curve->onPaneMouseUp(x1, y1, kLButton);
  }
};

TEST_F(CurvePane, APaneDrawnOrEditedBeforeItsRangeIsSetNeitherHangsNorCrashes) {
  bench.render();
  stroke(0.1f, 0.2f, 0.9f, 0.8f);
  bench.render();
  // Without setRange a stroke still builds a curve of more than 50 points and counts one edit.
  EXPECT_GT(curve->workingCurve().size(), 50u);
  EXPECT_EQ(curve->edits, 1);
}

TEST_F(CurvePane, FreeDrawingPutsPointsOneGridStepApartOnTheLine) {
  curve->setRange(0, 1, 0, 1);
  // A freshly ranged curve holds a single point.
  ASSERT_EQ(curve->workingCurve().size(), 1u);
  stroke(0.25f, 0.5f, 0.5f, 1.0f);
  const auto& points = curve->workingCurve();
  int between = 0;
  for (const auto& [x, y] : points) {
    if (x < 0.249f) continue;
    EXPECT_NEAR(y, 0.5f + (x - 0.25f) * 2.0f, 1e-4) << x;
    ++between;
  }
  // Points one grid step (0.01) apart from 0.25 to 0.5 make 26, all on y = 0.5 + 2 (x - 0.25).
  EXPECT_EQ(between, 26);
  EXPECT_NEAR(points.rbegin()->first, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(points.rbegin()->second, 1.0f);
  // Between points the value of the point on the left holds, so 0.255 reads the same as 0.25.
  EXPECT_FLOAT_EQ(curve->valueOnWorking(0.255f), curve->valueOnWorking(0.25f));
  EXPECT_FLOAT_EQ(curve->valueOnWorking(-0.5f), 0.0f);  // left of the first point: the first point's value
}

TEST_F(CurvePane, ShapeToolsDrawTheirShapes) {
  curve->setRange(0, 1, -1, 1);
  curve->selectTool(LumoACurvePane::kMenuSine);
  // The sine spans the stroke's x range with the drag's height, 0.5, as amplitude: +0.5 at a
  // quarter, -0.5 at three quarters, and 0 at the end.
  stroke(0.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_NEAR(curve->valueOnWorking(0.25f), 0.5f, 1e-3);
  EXPECT_NEAR(curve->valueOnWorking(0.75f), -0.5f, 1e-3);
  EXPECT_FLOAT_EQ(curve->workingCurve().rbegin()->second, 0.0f);

  curve->selectTool(LumoACurvePane::kMenuSquare);
  stroke(0.0f, 0.0f, 1.0f, 0.5f);
  // The square stays high through the midpoint 0.5 and is low just after it.
  EXPECT_FLOAT_EQ(curve->valueOnWorking(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(curve->valueOnWorking(0.51f), -0.5f);

  curve->setRange(0, 1, 0, 1);
  curve->selectTool(LumoACurvePane::kMenuParable);
  stroke(0.0f, 0.0f, 1.0f, 1.0f);
  // The parable draws the normalised curve (1 - e^-x) / (1 - e^-1) between its ends. After
  // drawing, the tool becomes kParableBending until the next release.
  EXPECT_NEAR(curve->valueOnWorking(0.5f), (1 - std::exp(-0.5)) / (1 - std::exp(-1.0)), 1e-3);
  EXPECT_EQ(curve->getTool(), LumoACurvePane::kParableBending);
  // A mouse-over on the chord sets the bend to almost none, so the middle reads about 0.5.
  curve->onPaneMouseOver(0.5f, 0.5f, 0);  // on the chord: next to no bend
  EXPECT_NEAR(curve->valueOnWorking(0.5f), 0.5f, 1e-2);
  curve->onPaneMouseUp(0.5f, 0.5f, kLButton);
  EXPECT_EQ(curve->getTool(), LumoACurvePane::kParable);

  curve->selectTool(LumoACurvePane::kMenuLine);
  const float before = curve->valueOnWorking(0.6f);
  curve->onPaneMouseDown(0.2f, 0.2f, kLButton);
  curve->onPaneMouseDrag(0.8f, 0.1f, kLButton);
  // Only the last drag point counts: the line ends at (0.4, 0.9), so 0.6 keeps its earlier value
  // and 0.3 lies on the new line.
  curve->onPaneMouseDrag(0.4f, 0.9f, kLButton);  // back again: no trace of the longer line
  curve->onPaneMouseUp(0.4f, 0.9f, kLButton);
  EXPECT_FLOAT_EQ(curve->valueOnWorking(0.6f), before);
  EXPECT_NEAR(curve->valueOnWorking(0.3f), 0.55f, 1e-2);

  curve->selectTool(LumoACurvePane::kMenuEraser);
  // An eraser stroke past both ends of the range leaves one point at x 0, so the curve is never
  // empty.
  stroke(-1.0f, 0.0f, 2.0f, 0.0f);
  ASSERT_EQ(curve->workingCurve().size(), 1u);  // never empty
  EXPECT_FLOAT_EQ(curve->workingCurve().begin()->first, 0.0f);
}

TEST_F(CurvePane, APressNearALoopMarkerHighUpDrawsNothing) {
  curve->setRange(0, 1, 0, 1);
  curve->loopStarts[0] = 0.3f;
  // A press at 0.32, near the loop start 0.3, and 0.95 high draws no points, yet still counts one
  // edit.
  stroke(0.32f, 0.95f, 0.9f, 0.5f);
  EXPECT_EQ(curve->workingCurve().size(), 1u);
  EXPECT_EQ(curve->edits, 1);
}

TEST_F(CurvePane, TheMenuPicksTheToolAndTellsTheListener) {
  struct Listener : ACurveToolListener {
    std::vector<int> tools;
    void toolChanged(int index) override { tools.push_back(index); }
  } listener;
  curve->setToolListener(&listener);
  // Choosing "Noise" sets the tool and sends the listener the menu index, not the tool value. The
  // first entry carries the check mark for free drawing.
  bench.script.chooseMenuEntry({"Noise"});
  bench.click(20, 20, kRButton);
  EXPECT_EQ(curve->getTool(), LumoACurvePane::kNoise);
  EXPECT_EQ(listener.tools, std::vector<int>{LumoACurvePane::kMenuNoise});
  const auto& entries = bench.script.menusShown().at(0).entries;
  EXPECT_EQ(entries.at(0), "[x] Free Drawing");
}

}  // namespace
