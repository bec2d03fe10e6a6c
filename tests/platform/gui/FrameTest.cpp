// A headless frame: what it redraws, where events go, who owns the views.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/CFrame.h"
#include "tests/platform/gui/PixelProbe.h"
#include "tests/platform/gui/ProbeView.h"

using namespace lumo::gui::test;

namespace {

constexpr CColor kBack(30, 30, 30);
constexpr CColor kRedish(220, 40, 40);
constexpr CColor kGreenish(40, 200, 40);
constexpr CColor kBluish(40, 40, 220);

// Each test gets a 200 x 100 frame with no parent and a dark background, released by forget when
// the test ends.
struct HeadlessFrame : ::testing::Test {
  CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
  HeadlessFrame() { frame->setBackgroundColor(kBack); }
  ~HeadlessFrame() override { frame->forget(); }
  // A null container means the frame itself; the view goes into the container, and the tests never
  // delete it themselves.
  ProbeView* add(const CRect& r, const CColor& c, CViewContainer* into = nullptr) {
    auto* v = new ProbeView(r, c);
    (into != nullptr ? into : frame)->addView(v);
    return v;
  }
};

TEST_F(HeadlessFrame, TheFirstRenderDrawsEverythingAndACleanFrameDrawsNothing) {
  auto* a = add(CRect(10, 10, 50, 50), kRedish);
  auto* b = add(CRect(60, 10, 100, 50), kGreenish);
  // The first render draws every view once; the draws counter proves it.
  const juce::Image& picture = frame->render();
  EXPECT_FALSE(frame->isEmbedded());
  EXPECT_TRUE(areaIs(picture, CRect(10, 10, 50, 50), kRedish));
  EXPECT_TRUE(areaIs(picture, CRect(60, 10, 100, 50), kGreenish));
  EXPECT_TRUE(areaIs(picture, CRect(100, 0, 200, 100), kBack));
  EXPECT_EQ(a->draws, 1);
  // A second render and an idle with nothing dirty draw no view again.
  frame->render();
  frame->idle();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 1);
}

TEST_F(HeadlessFrame, ADirtyViewRedrawsItsAreaOnlyAndWhatLiesOverItAgainOnTop) {
  auto* lower = add(CRect(10, 10, 50, 50), kRedish);
  auto* upper = add(CRect(40, 40, 80, 80), kBluish);
  auto* apart = add(CRect(120, 10, 160, 50), kGreenish);
  frame->render();
  // Only lower is marked, but upper overlaps it on (40, 40, 50, 50), so upper is drawn again over
  // it while apart is not.
  lower->setDirty();
  const juce::Image& picture = frame->render();
  EXPECT_EQ(lower->draws, 2);
  EXPECT_EQ(upper->draws, 2);  // it overlaps the redrawn area
  EXPECT_EQ(apart->draws, 1);
  // Rendering clears the dirty mark it has drawn.
  EXPECT_FALSE(lower->isDirty());
  EXPECT_EQ(pixelAt(picture, 45, 45), kBluish);  // still on top
}

TEST_F(HeadlessFrame, HiddenViewsAreNotDrawnAndTheirAreaShowsWhatIsBehind) {
  auto* v = add(CRect(10, 10, 50, 50), kRedish);
  frame->render();
  // Hiding the view is enough for the next render to paint the background there without drawing
  // the view again.
  v->setVisible(false);
  const juce::Image& picture = frame->render();
  EXPECT_TRUE(areaIs(picture, CRect(10, 10, 50, 50), kBack));
  EXPECT_EQ(v->draws, 1);
}

TEST_F(HeadlessFrame, ChildrenOfAContainerDrawAndHearEventsInTheContainersCoordinates) {
  auto* box = new CViewContainer(CRect(100, 50, 200, 100));
  frame->addView(box);
  // Placed at (10, 5) inside a box at (100, 50), the view appears at (110, 55) in the frame.
  auto* inner = add(CRect(10, 5, 30, 25), kGreenish, box);
  const juce::Image& picture = frame->render();
  EXPECT_TRUE(areaIs(picture, CRect(110, 55, 130, 75), kGreenish));
  CPoint at(115, 60);
  frame->onMouseDown(at, kLButton);
  CPoint moved(300, 300);
  // The move leaves the frame, yet the tracking view still gets it, turned into box coordinates:
  // (300, 300) becomes (200, 250).
  frame->onMouseMoved(moved, kLButton);
  frame->onMouseUp(moved, kLButton);
  EXPECT_EQ(inner->events, (std::vector<std::string>{"down 15,10 2", "moved 200,250 2", "up 200,250 2"}));
  CPoint p(10, 5);
  EXPECT_EQ(inner->localToFrame(p), CPoint(110, 55));
  EXPECT_EQ(inner->getFrameRect(), CRect(110, 55, 130, 75));
}

struct MouseCase {
  const char* name;
  CMouseEventResult topAnswer;
  bool topVisible;
  bool topMouseEnabled;
  const char* topEvents;
  const char* bottomEvents;
};

// PrintTo makes gtest show only the case name for a failing parameter.
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseRouting : public ::testing::TestWithParam<MouseCase> {};

// Events are joined with "|", and an empty list gives "".
std::string joined(const std::vector<std::string>& events) {
  std::string s;
  for (const auto& e : events) s += (s.empty() ? "" : "|") + e;
  return s;
}

// top is added after bottom, so it is the topmost of the two views at the click point.
TEST_P(MouseRouting, TheTopmostViewThatTakesTheClickGetsItsMovesAndRelease) {
  const MouseCase& c = GetParam();
  auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
  auto* bottom = new ProbeView(CRect(0, 0, 50, 50), kRedish);
  auto* top = new ProbeView(CRect(0, 0, 50, 50), kBluish);
  frame->addView(bottom);
  frame->addView(top);
  top->downAnswer = c.topAnswer;
  top->setVisible(c.topVisible);
  top->setMouseEnabled(c.topMouseEnabled);
  CPoint down(10, 10), drag(60, 70), up(61, 71);
  frame->onMouseDown(down, kLButton);
  frame->onMouseMoved(drag, kLButton);
  frame->onMouseUp(up, kLButton);
  // Hover events are dropped so that only the button events are compared.
  auto withoutHover = [](std::vector<std::string> events) {
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const std::string& e) { return e == "entered" || e == "exited"; }),
                 events.end());
    return joined(events);
  };
  EXPECT_EQ(withoutHover(top->events), c.topEvents);
  EXPECT_EQ(withoutHover(bottom->events), c.bottomEvents);
  frame->forget();
}

// A view that declines the down still records it and the click passes to the view below; a hidden
// or mouse-disabled top gets nothing; without tracking the top gets only the down.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseRouting,
    ::testing::Values(
        MouseCase{"top_tracks", kMouseEventHandled, true, true, "down 10,10 2|moved 60,70 2|up 61,71 2", ""},
        MouseCase{"top_takes_without_tracking", kMouseDownHandledNoTracking, true, true, "down 10,10 2", ""},
        MouseCase{"top_declines", kMouseEventNotHandled, true, true, "down 10,10 2",
                  "down 10,10 2|moved 60,70 2|up 61,71 2"},
        MouseCase{"top_hidden", kMouseEventHandled, false, true, "", "down 10,10 2|moved 60,70 2|up 61,71 2"},
        MouseCase{"top_mouse_disabled", kMouseEventHandled, true, false, "",
                  "down 10,10 2|moved 60,70 2|up 61,71 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessFrame, HoverEntersAndLeavesViewsAndMovesReachTheViewUnderThePointer) {
  auto* a = add(CRect(0, 0, 50, 50), kRedish);
  auto* b = add(CRect(50, 0, 100, 50), kGreenish);
  CPoint p1(10, 10), p2(20, 10), p3(60, 10), p4(150, 80);
  frame->onMouseMoved(p1, 0);
  frame->onMouseMoved(p2, 0);
  frame->onMouseMoved(p3, 0);
  frame->onMouseMoved(p4, 0);
  // Moving inside a view gives only moves; crossing to b makes a exit before b enters, and p4 lies
  // outside both views, so b exits too.
  EXPECT_EQ(joined(a->events), "entered|moved 10,10 0|moved 20,10 0|exited");
  EXPECT_EQ(joined(b->events), "entered|moved 60,10 0|exited");
  EXPECT_EQ(frame->getLastMousePosition(), p4);
}

TEST_F(HeadlessFrame, TheWheelGoesToTheViewsUnderThePointerUntilOneTakesIt) {
  auto* bottom = add(CRect(0, 0, 50, 50), kRedish);
  auto* top = add(CRect(0, 0, 50, 50), kBluish);
  bottom->takesWheel = true;
  // The wheel reaches top first, which does not take it, then bottom, which does, so onWheel
  // returns true; over an empty spot no view takes it and it returns false.
  EXPECT_TRUE(frame->onWheel(CPoint(5, 5), 2.0f, 0));
  EXPECT_FALSE(frame->onWheel(CPoint(150, 5), 1.0f, 0));
  EXPECT_EQ(joined(top->events), "wheel 2");
  EXPECT_EQ(joined(bottom->events), "wheel 2");
}

TEST_F(HeadlessFrame, KeysGoToTheFocusViewFirst) {
  auto* a = add(CRect(0, 0, 50, 50), kRedish);
  auto* b = add(CRect(50, 0, 100, 50), kGreenish);
  a->takesKeys = true;
  b->takesKeys = true;
  // Setting the focus sends the view a focus event, seen first in its events.
  frame->setFocusView(a);
  VstKeyCode key{'x', 0, 0};
  EXPECT_EQ(frame->onKeyDown(key), 1);
  EXPECT_EQ(joined(a->events), "focus|key 120");
  EXPECT_TRUE(b->events.empty());
  frame->setFocusView(nullptr);
  // With the focus cleared, a gets an unfocus event and the key goes to b, the topmost view, which
  // takes it.
  EXPECT_EQ(frame->onKeyDown(key), 1);
  EXPECT_EQ(joined(b->events), "key 120");  // without focus: the views from the top
  EXPECT_EQ(a->events.back(), "unfocus");
}

TEST_F(HeadlessFrame, RemovingWithForgetDeletesTheViewAndWithoutItTheCallerKeepsIt) {
  bool firstDeleted = false, secondDeleted = false;
  auto* first = new ProbeView(CRect(0, 0, 10, 10), kRedish, &firstDeleted);
  auto* second = new ProbeView(CRect(0, 0, 10, 10), kRedish, &secondDeleted);
  frame->addView(first);
  frame->addView(second);
  frame->setFocusView(second);
  // Passing true deletes the view at once.
  EXPECT_TRUE(frame->removeView(first, true));
  EXPECT_TRUE(firstDeleted);
  // Passing false only detaches: the focus and the parent link are cleared, a second removal
  // returns false, and the caller must forget the view itself.
  EXPECT_TRUE(frame->removeView(second, false));
  EXPECT_FALSE(secondDeleted);
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(second->getParentView(), nullptr);
  EXPECT_FALSE(frame->removeView(second, false));
  second->forget();
  EXPECT_TRUE(secondDeleted);
}

TEST_F(HeadlessFrame, AViewRemovedWhileTrackingTheMouseGetsNoMoreEvents) {
  bool deleted = false;
  auto* v = new ProbeView(CRect(0, 0, 50, 50), kRedish, &deleted);
  frame->addView(v);
  CPoint p(5, 5);
  frame->onMouseDown(p, kLButton);
  // The view is deleted while it holds the mouse, so the move and release that follow reach no
  // view and report not handled.
  frame->removeView(v, true);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(frame->onMouseMoved(p, kLButton), kMouseEventNotHandled);
  EXPECT_EQ(frame->onMouseUp(p, kLButton), kMouseEventNotHandled);
}

TEST_F(HeadlessFrame, APostedClickArrivesWholeAtTheNextIdle) {
  auto* v = add(CRect(0, 0, 50, 50), kRedish);
  // A posted click is held until the next idle, which delivers the down and the up together; later
  // idles deliver nothing more.
  frame->postClick(CPoint(12, 13), kMButton);
  EXPECT_TRUE(v->events.empty());
  frame->idle();
  EXPECT_EQ(joined(v->events), "down 12,13 4|up 12,13 4");
  frame->idle();
  EXPECT_EQ(v->events.size(), 2u);
}

TEST_F(HeadlessFrame, AMarkedViewInsideAHiddenContainerIsNotDrawn) {
  auto* box = new CViewContainer(CRect(0, 0, 100, 100));
  frame->addView(box);
  auto* inner = add(CRect(10, 10, 20, 20), kRedish, box);
  frame->render();
  // Hiding the container keeps its dirty child from being drawn, so its area shows the frame's
  // background.
  box->setVisible(false);
  inner->setDirty();
  const juce::Image& picture = frame->render();
  EXPECT_EQ(inner->draws, 1);
  EXPECT_TRUE(areaIs(picture, CRect(10, 10, 20, 20), kBack));
}

}  // namespace
