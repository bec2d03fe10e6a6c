// The widget frame: where the tree's picture lands, how the toolkit's mouse
// events reach the root, hover at idle, wheel and keys kept out, overlay
// views shown and taken away.

#include <gtest/gtest.h>

#include "platform/gui/COptionMenu.h"
#include "tests/widgets/support/WidgetBench.h"

using namespace lumo::widgets::test;

namespace {

constexpr CColor kProbeRed(220, 40, 40);

struct Frame : ::testing::Test {
  WidgetBench bench;
  ProbeWidget* probe = new ProbeWidget(100, 100, 50, 50, kProbeRed);
  Frame() { bench.root->addChild(probe); }
};

TEST_F(Frame, TheTreesPictureLandsAtTheControlsPlace) {
  const juce::Image& picture = bench.render();
  // Root (100, 100) is toolkit frame (100, 131).
  EXPECT_EQ(picture.getPixelAt(100, 131), juce::Colour(kProbeRed.red, kProbeRed.green, kProbeRed.blue));
  EXPECT_EQ(picture.getPixelAt(100, 130), juce::Colour(WidgetBench::kPanelColour.red, WidgetBench::kPanelColour.green,
                                                       WidgetBench::kPanelColour.blue));
  EXPECT_EQ(picture.getPixelAt(5, 5), juce::Colour(0, 0, 0));  // above the control: the toolkit frame
}

TEST_F(Frame, DragsReachTheRootOnlyWithTheButtonsOfTheMouseDown) {
  struct Case {
    const char* name;
    long downButtons;
    long moveButtons;
    bool dragged;
  };
  const Case cases[] = {
      {"left", kLButton, kLButton, true},
      {"right", kRButton, kRButton, true},
      {"left with shift throughout", kLButton | kShift, kLButton | kShift, true},
      {"shift pressed after the down", kLButton, kLButton | kShift, false},
      {"shift released after the down", kLButton | kShift, kLButton, false},
      {"middle alone", kMButton, kMButton, false},
  };
  for (const Case& c : cases) {
    probe->events.clear();
    bench.down(110, 110, c.downButtons);
    bench.moveTo(120, 115, c.moveButtons);
    bench.up(120, 115, c.downButtons);
    const std::string drag = "drag 20,15 " + std::to_string(c.moveButtons);
    const bool dragged = std::find(probe->events.begin(), probe->events.end(), drag) != probe->events.end();
    EXPECT_EQ(dragged, c.dragged) << c.name;
    EXPECT_EQ(probe->events.back(), "up 20,15") << c.name;
  }
}

TEST_F(Frame, TheMouseDownAddsNoDragAndAMoveToTheSamePointAddsNone) {
  bench.down(110, 110);
  bench.moveTo(110, 110);
  bench.up(110, 110);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"entered", "down 10,10 2", "up 10,10"}));
}

TEST_F(Frame, HoverReachesTheTreeAtIdleOnlyWhenThePointerMovedAndNoButtonIsHeld) {
  bench.moveTo(110, 110, 0);
  EXPECT_TRUE(probe->events.empty());  // not on the move itself
  bench.idle();
  bench.idle();  // the same place: not again
  EXPECT_EQ(probe->events, std::vector<std::string>{"over 10,10"});
  // A mouse-down the tree does not take still holds hover back until the release.
  probe->takesDown = false;
  probe->events.clear();
  bench.down(300, 300);
  bench.moveTo(120, 120);
  bench.idle();
  bench.up(120, 120);
  bench.idle();  // the place reached while held is not delivered after the release
  EXPECT_TRUE(std::none_of(probe->events.begin(), probe->events.end(),
                           [](const std::string& e) { return e.rfind("over", 0) == 0; }));
  bench.moveTo(121, 121, 0);
  bench.idle();
  EXPECT_EQ(probe->events.back(), "over 21,21");
}

TEST_F(Frame, WheelAndKeysStayOutOfTheTree) {
  bench.render();
  EXPECT_TRUE(bench.aframe->onWheel(CPoint(110, 141), 2.0f, 0));
  VstKeyCode key{'a', 0, 0};
  EXPECT_FALSE(bench.aframe->keyDown(key));
  EXPECT_TRUE(probe->events.empty());
  EXPECT_TRUE(bench.root->isClean());
  AFrame empty(CRect(0, 0, 10, 10), nullptr, 0, CPoint(0, 0), bench.frame, nullptr, nullptr);
  EXPECT_FALSE(empty.onWheel(CPoint(1, 1), 1.0f, 0));
  CPoint p(1, 1);
  EXPECT_EQ(empty.onMouseDown(p, kLButton), kMouseDownHandledNoTracking);
}

TEST_F(Frame, AWidgetChangeReachesTheScreenAtTheNextIdle) {
  bench.render();
  probe->setColor(CColor(0, 250, 0));
  bench.frame->render();  // no widget-frame idle yet: nothing asked for a redraw
  EXPECT_EQ(bench.pixel(110, 110), juce::Colour(kProbeRed.red, kProbeRed.green, kProbeRed.blue));
  bench.render();
  EXPECT_EQ(bench.pixel(110, 110), juce::Colour(0, 250, 0));
}

TEST_F(Frame, ARedrawOfAnotherViewsAreaAsksForTheRestOfTheTree) {
  bench.render();
  probe->setColor(CColor(0, 250, 0));
  // Only a corner of the control is redrawn (a tooltip, a menu that went away).
  bench.frame->invalidRect(CRect(0, 31, 10, 41));
  bench.frame->render();
  bench.frame->render();  // the widget frame asked to be redrawn whole
  EXPECT_EQ(bench.pixel(110, 110), juce::Colour(0, 250, 0));
}

// ---- what reaches the screen ----

// A window of the tree (a value popup, a learn window): a plain probe panel.
struct FrameProbeWindow : AWindow {
  FrameProbeWindow(int x, int y, int w, int h) { setBounds(x, y, w, h); }
  void paint(CDrawContext* context, int ox, int oy) override {
    context->setFillColor(CColor(10, 10, 200));
    context->fillRect(CRect(ox, oy, ox + width_, oy + height_));
  }
};

// The toolkit frame's shown region in root coordinates.
juce::Rectangle<int> inRoot(const juce::Rectangle<int>& r) { return r.translated(0, -WidgetBench::kTop); }

TEST_F(Frame, OnlyTheAreasOfWidgetsThatChangedReachTheScreen) {
  auto* far = bench.add(new ProbeWidget(0, 0, 30, 30, kProbeRed), 600, 400);
  FrameProbeWindow popup(300, 100, 80, 40);
  bench.render();
  bench.frame->takeShownRegion();
  // Nothing changed: idles copy nothing.
  for (int i = 0; i < 3; ++i) bench.render();
  EXPECT_TRUE(bench.frame->takeShownRegion().isEmpty());

  probe->setColor(CColor(0, 250, 0));
  bench.render();
  juce::RectangleList<int> shown = bench.frame->takeShownRegion();
  EXPECT_EQ(inRoot(shown.getBounds()), juce::Rectangle<int>(100, 100, 50, 50));

  // A clean popup elsewhere is not copied again with a widget's change...
  ASSERT_TRUE(bench.root->showPopup(&popup));
  bench.render();
  EXPECT_EQ(inRoot(bench.frame->takeShownRegion().getBounds()), juce::Rectangle<int>(300, 100, 80, 40));
  far->setColor(CColor(0, 0, 0));
  bench.render();
  EXPECT_EQ(inRoot(bench.frame->takeShownRegion().getBounds()), juce::Rectangle<int>(600, 400, 30, 30));
  // ...but it is when it changed, or when what lies under it was repainted.
  popup.invalidate();
  bench.render();
  EXPECT_EQ(inRoot(bench.frame->takeShownRegion().getBounds()), juce::Rectangle<int>(300, 100, 80, 40));
  auto* under = bench.add(new ProbeWidget(0, 0, 20, 20, kProbeRed), 320, 110);
  bench.render();
  bench.frame->takeShownRegion();
  under->setColor(CColor(0, 250, 0));
  bench.render();
  EXPECT_EQ(inRoot(bench.frame->takeShownRegion().getBounds()), juce::Rectangle<int>(300, 100, 80, 40));
  EXPECT_EQ(bench.pixel(325, 115), juce::Colour(10, 10, 200)) << "the popup stays on top";
  // A closing popup shows what lay under it, and only that.
  bench.root->closePopup(&popup);
  bench.render();
  EXPECT_EQ(inRoot(bench.frame->takeShownRegion().getBounds()), juce::Rectangle<int>(300, 100, 80, 40));
  EXPECT_EQ(bench.pixel(325, 115), juce::Colour(0, 250, 0));
}

TEST_F(Frame, AShownViewIsTakenOffWhenAnotherIsShownAndItsCreatorKeepsIt) {
  auto* first = new COptionMenu(CRect(0, 0, 0, 0));
  auto* second = new COptionMenu(CRect(0, 0, 0, 0));
  bench.aframe->showVSTGUIView(first);  // pops up: the script dismisses it
  EXPECT_EQ(bench.aframe->getOverlayView(), first);
  EXPECT_TRUE(bench.frame->isChild(first));
  bench.aframe->showVSTGUIView(second);
  EXPECT_FALSE(bench.frame->isChild(first));
  EXPECT_EQ(first->getNbReference(), 1);  // still its creator's
  bench.aframe->shutdown();
  EXPECT_FALSE(bench.frame->isChild(second));
  EXPECT_EQ(bench.aframe->getOverlayView(), nullptr);
  EXPECT_FALSE(probe->isVisible());
  first->forget();
  second->forget();
  EXPECT_EQ(bench.script.menusShown().size(), 2u);
}

TEST_F(Frame, AViewLeftShownWhenTheToolkitFrameClosesIsReleasedOnce) {
  auto* menu = new COptionMenu(CRect(0, 0, 0, 0));
  auto* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
  auto* control = new AFrame(CRect(0, 20, 200, 200), nullptr, 0, CPoint(0, 0), frame, nullptr, nullptr);
  frame->addView(control);
  control->showVSTGUIView(menu);  // dismissed by the script; still shown
  EXPECT_EQ(menu->getNbReference(), 2);
  frame->forget();  // lets both views go: the menu first, then the control
  EXPECT_EQ(menu->getNbReference(), 1);
  menu->forget();
}

}  // namespace
