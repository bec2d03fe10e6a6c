// The widget tree: what a draw repaints, where mouse events go, how popups
// are shown, kept inside the frame and closed, and who may outlive whom.

#include <gtest/gtest.h>

#include "tests/platform/gui/PixelProbe.h"
#include "tests/widgets/support/WidgetBench.h"

using namespace lumo::widgets::test;
using lumo::gui::test::pixelAt;

namespace {

// Three distinct fill colours, so a pixel read back shows which probe, or the panel background,
// was drawn last at that point.
constexpr CColor kRed(220, 40, 40);
constexpr CColor kBlue(40, 40, 220);
constexpr CColor kGreen(40, 200, 40);

// Each test gets a fresh bench, and probes are added in call order, which is also their drawing
// order and the reverse of their order for taking clicks.
struct Tree : ::testing::Test {
  WidgetBench bench;
  // Coordinates are relative to the parent: a probe at (0, 0) inside a panel placed at (30, 30)
  // covers root pixels 30..60.
  ProbeWidget* probe(int x, int y, int w, int h, const CColor& c, APanel* into = nullptr) {
    auto* p = new ProbeWidget(x, y, w, h, c);
    (into != nullptr ? into : bench.root)->addChild(p);
    return p;
  }
};

// ---- drawing ----

TEST_F(Tree, TheFirstDrawPaintsEverythingAndACleanTreePaintsNothing) {
  auto* a = probe(10, 10, 40, 40, kRed);
  auto* b = probe(100, 10, 40, 40, kBlue);
  bench.render();
  EXPECT_EQ(a->paints, 1);
  EXPECT_EQ(b->paints, 1);
  EXPECT_EQ(bench.pixel(20, 20), juce::Colour(kRed.red, kRed.green, kRed.blue));
  // Recorded so the redraw below can show that the root painted no background again.
  const int backgrounds = bench.root->backgrounds;
  EXPECT_TRUE(bench.root->isClean());

  // Nothing changed: no paint at all, even when the frame is redrawn.
  bench.aframe->invalid();
  bench.render();
  // A clean tree drawn into a small scratch context must leave the painted area at none; any dirty
  // child would grow it.
  CRect painted = CRect::none();
  COffscreenContext scratch(bench.frame, 10, 10);
  bench.root->drawIfDirty(&scratch, 0, 0, painted);
  EXPECT_EQ(painted, CRect::none());
  EXPECT_EQ(a->paints, 1);
  EXPECT_EQ(b->paints, 1);
  EXPECT_EQ(bench.root->backgrounds, backgrounds);
}

TEST_F(Tree, ADirtyChildRepaintsAloneAndWhatLiesOverItIsRepaintedToo) {
  // Lower covers 10..50 and upper 40..80, so they share the square 40..50; the probe named below
  // covers 0..5 and never touches lower.
  auto* lower = probe(10, 10, 40, 40, kRed);
  auto* upper = probe(40, 40, 40, 40, kBlue);  // overlaps lower, drawn later
  auto* apart = probe(200, 10, 40, 40, kGreen);
  auto* below = probe(0, 0, 5, 5, kGreen);  // drawn earlier: not on top
  bench.render();
  lower->setColor(kGreen);
  bench.render();
  EXPECT_EQ(lower->paints, 2);
  EXPECT_EQ(upper->paints, 2);
  EXPECT_EQ(apart->paints, 1);
  EXPECT_EQ(below->paints, 1);
  // The shared pixel stays blue only because upper was repainted after lower.
  EXPECT_EQ(bench.pixel(45, 45), juce::Colour(kBlue.red, kBlue.green, kBlue.blue));
  EXPECT_EQ(bench.pixel(15, 15), juce::Colour(kGreen.red, kGreen.green, kGreen.blue));
  EXPECT_TRUE(bench.root->isClean());
}

TEST_F(Tree, AnOverlapReachesIntoANestedPanelDrawnLater) {
  // The panel spans root 30..130, and its inner probe spans root 30..60, overlapping lower in
  // 30..50.
  auto* lower = probe(10, 10, 40, 40, kRed);
  auto* panel = new ColourPanel(&bench.instrument, &bench.gui, kBlue);
  panel->setBounds(30, 30, 100, 100);
  bench.root->addChild(panel);
  auto* inner = probe(0, 0, 30, 30, kGreen, panel);  // at root 30..60: over lower
  auto* apart = probe(300, 300, 20, 20, kRed);       // touches nothing repainted
  bench.render();
  lower->setColor(kBlue);
  bench.render();
  // The panel lies on the repainted area: it is repainted whole, on top.
  EXPECT_EQ(inner->paints, 2);
  EXPECT_EQ(apart->paints, 1);
  // Green at (35, 35) shows the nested child was drawn after lower's repaint.
  EXPECT_EQ(bench.pixel(35, 35), juce::Colour(kGreen.red, kGreen.green, kGreen.blue));
}

// The two removed probes lie far apart, so the repainted area must cover both; a single area
// replaced on each removal would keep only the second.
TEST_F(Tree, EveryChildRemovedBeforeTheNextDrawLeavesBackgroundBehind) {
  auto* first = probe(10, 10, 20, 20, kRed);
  auto* second = probe(300, 200, 20, 20, kRed);
  auto* stays = probe(500, 10, 20, 20, kBlue);
  bench.render();
  bench.root->removeChild(first);
  bench.root->removeChild(second);
  EXPECT_FALSE(bench.root->isClean());  // the frame asks for a redraw
  bench.render();
  const juce::Colour panel(WidgetBench::kPanelColour.red, WidgetBench::kPanelColour.green,
                           WidgetBench::kPanelColour.blue);
  EXPECT_EQ(bench.pixel(15, 15), panel);
  EXPECT_EQ(bench.pixel(305, 205), panel);  // one dirty area would have kept only the last
  EXPECT_EQ(bench.pixel(505, 15), juce::Colour(kBlue.red, kBlue.green, kBlue.blue));
  EXPECT_EQ(stays->paints, 1);
  // Removing a child does not delete it, so the test deletes both itself.
  delete first;
  delete second;
}

// ---- mouse ----

TEST_F(Tree, ClicksGoToTheTopmostVisibleChildAndFallThroughRefusals) {
  // Over covers 20..70 and under 10..60; the click at (30, 30) is (10, 10) for over and (20, 20)
  // for under.
  auto* under = probe(10, 10, 50, 50, kRed);
  auto* over = probe(20, 20, 50, 50, kBlue);
  over->takesDown = false;
  bench.click(30, 30);
  EXPECT_EQ(over->events.front(), "entered");
  EXPECT_NE(std::find(over->events.begin(), over->events.end(), "down 10,10 2"), over->events.end());
  EXPECT_NE(std::find(under->events.begin(), under->events.end(), "down 20,20 2"), under->events.end());
  EXPECT_EQ(under->events.back(), "up 20,20");  // the taker gets the release
  // An invisible widget is passed over for clicks but still hears hover.
  over->takesDown = true;
  over->setVisible(false);
  under->events.clear();
  over->events.clear();
  bench.click(30, 30);
  EXPECT_TRUE(std::none_of(over->events.begin(), over->events.end(),
                           [](const std::string& e) { return e.rfind("down", 0) == 0; }));
  EXPECT_EQ(under->events.back(), "up 20,20");
  // (31, 31) is (11, 11) in over's coordinates.
  bench.hover(31, 31);
  EXPECT_EQ(over->events.back(), "over 11,11");
}

TEST_F(Tree, AClickNoChildTakesMarksThePanelDirtyAndTheEnteredChildLeaves) {
  // With no child taking the press, the child gets the press and then an exit, the root stays
  // dirty, and the release reaches nobody.
  auto* refuses = probe(10, 10, 50, 50, kRed);
  refuses->takesDown = false;
  bench.render();
  bench.down(20, 20);
  EXPECT_EQ(refuses->events, (std::vector<std::string>{"entered", "down 10,10 2", "exited"}));
  EXPECT_FALSE(bench.root->isClean());
  EXPECT_EQ(bench.root->getEnteredChild(), nullptr);
  bench.up(20, 20);
  EXPECT_EQ(refuses->events.back(), "exited");  // no mouse-up reaches it
}

TEST_F(Tree, HoverMovesBetweenChildrenWithALeaveForTheOldOne) {
  auto* a = probe(10, 10, 20, 20, kRed);
  auto* b = probe(50, 10, 20, 20, kBlue);
  // Each point lies at (5, 5) inside its probe; (500, 500) hits nothing, which sends b its leave.
  bench.hover(15, 15);
  bench.hover(55, 15);
  bench.hover(500, 500);
  EXPECT_EQ(a->events, (std::vector<std::string>{"over 5,5", "leave"}));
  EXPECT_EQ(b->events, (std::vector<std::string>{"over 5,5", "leave"}));
}

TEST_F(Tree, AnIdleThatChangesTheChildListEndsThatPanelsIdleWalk) {
  auto* first = probe(0, 0, 10, 10, kRed);
  auto* second = probe(20, 0, 10, 10, kRed);
  ProbeWidget* added = nullptr;
  // The guard adds only one probe; adding on every idle would end every walk at first, and second
  // would never get an idle.
  first->onIdle = [&] {
    if (added == nullptr) added = probe(40, 0, 10, 10, kBlue);
  };
  bench.idle();
  EXPECT_EQ(first->idles, 1);
  EXPECT_EQ(second->idles, 0);
  // The second idle walks the new list from the start, so second and the added probe each get one
  // idle.
  bench.idle();
  EXPECT_EQ(second->idles, 1);
  EXPECT_EQ(added->idles, 1);
}

TEST_F(Tree, AbsolutePositionsAddTheParentsAndOnScreenTheFrame) {
  auto* panel = new ColourPanel(&bench.instrument, &bench.gui, kBlue);
  // Leaf sits at (7, 9) in a panel at (100, 50), which gives (107, 59); the on-screen form adds
  // kTop to y only.
  panel->setBounds(100, 50, 300, 300);
  bench.root->addChild(panel);
  auto* leaf = probe(7, 9, 10, 10, kRed, panel);
  EXPECT_EQ(leaf->getAbsoluteX(false), 107);
  EXPECT_EQ(leaf->getAbsoluteY(false), 59);
  EXPECT_EQ(leaf->getAbsoluteX(true), 107);
  EXPECT_EQ(leaf->getAbsoluteY(true), 59 + WidgetBench::kTop);
  EXPECT_EQ(leaf->getFrame(), bench.aframe);
  EXPECT_EQ(bench.root->componentAt(110, 62), leaf);
  // A point covered by no child resolves to the root itself.
  EXPECT_EQ(bench.root->componentAt(5, 5), bench.root);
}

// ---- popups ----

TEST_F(Tree, PopupsClimbToTheRootAndStayInsideTheFrame) {
  auto* panel = new ColourPanel(&bench.instrument, &bench.gui, kBlue);
  panel->setBounds(100, 200, 300, 300);
  bench.root->addChild(panel);
  ProbeWindow popup(192, 30, true);
  struct Case {
    int x, y;          // asked for, in the panel's coordinates
    int rootX, rootY;  // where it is shown, root coordinates
  };
  // The tree is 1016 x 712; a popup keeps 30 pixels clear of the bottom.
  const Case cases[] = {
      {10, 20, 110, 220},       // inside: only converted to root coordinates
      {900, 20, 1016 - 192, 220},  // past the right edge
      {-150, 20, 0, 220},       // past the left edge
      {10, 480, 110, 712 - 30 - 30},  // at the bottom edge: moved up
      {10, -260, 110, 0},       // above the top
  };
  for (const Case& c : cases) {
    popup.setPosition(c.x, c.y);
    ASSERT_TRUE(panel->showPopup(&popup));
    EXPECT_EQ(popup.getX(), c.rootX) << c.x << "," << c.y;
    EXPECT_EQ(popup.getY(), c.rootY) << c.x << "," << c.y;
    EXPECT_EQ(bench.root->getPopup(), &popup);
    EXPECT_EQ(panel->getPopup(), &popup);
    // Each popup is closed before the next case so that every case starts with nothing shown.
    panel->closePopup(&popup);
    EXPECT_EQ(bench.root->getPopup(), nullptr);
  }
}

TEST_F(Tree, TransientPopupsNeverReplaceAWindowThatIsNot) {
  // Learn is built with false and the other two with true; only a false one replaces a shown
  // window, while the true ones are refused while it is up.
  ProbeWindow learn(200, 100, false), value(192, 30, true), other(100, 20, true);
  EXPECT_TRUE(bench.root->showPopup(&value));
  EXPECT_TRUE(bench.root->showPopup(&value));  // the same again: nothing else
  EXPECT_EQ(value.shows, 1);
  EXPECT_TRUE(bench.root->showPopup(&learn));  // replaces the transient one
  EXPECT_EQ(bench.root->getPopup(), &learn);
  EXPECT_FALSE(bench.root->showPopup(&other));
  EXPECT_EQ(bench.root->getPopup(), &learn);
  // Closing a window that is not the shown one leaves the shown one; closing null closes whatever
  // is shown.
  bench.root->closePopup(&other);  // not the shown one: nothing
  EXPECT_EQ(bench.root->getPopup(), &learn);
  bench.root->closePopup(nullptr);
  EXPECT_EQ(bench.root->getPopup(), nullptr);
}

TEST_F(Tree, APopupTakesTheMouseOverItAndItsAreaIsRepaintedWhenItCloses) {
  auto* under = probe(100, 100, 100, 100, kRed);
  ProbeWindow popup(50, 50, true);
  // The popup covers 120..170, entirely over the probe at 100..200, so the press at (130, 130)
  // must stop at the popup.
  popup.setPosition(120, 120);
  bench.render();
  bench.root->showPopup(&popup);
  bench.render();
  EXPECT_EQ(bench.pixel(130, 130), juce::Colour(250, 250, 0));
  bench.click(130, 130);
  EXPECT_TRUE(std::none_of(under->events.begin(), under->events.end(),
                           [](const std::string& e) { return e.rfind("down", 0) == 0; }));
  bench.root->closePopup(&popup);
  bench.render();
  EXPECT_EQ(bench.pixel(130, 130), juce::Colour(kRed.red, kRed.green, kRed.blue));
  // (105, 105) lies outside the popup; it is checked so that closing keeps the rest of the probe's
  // colour as it was.
  EXPECT_EQ(bench.pixel(105, 105), juce::Colour(kRed.red, kRed.green, kRed.blue));
}

// ---- lifetimes ----

TEST_F(Tree, WidgetsAndPopupsDestroyedInPlaceLeaveNoPointerBehind) {
  bool deleted = false;
  auto* child = new ProbeWidget(10, 10, 20, 20, kRed, &deleted);
  bench.root->addChild(child);
  bench.down(15, 15);
  EXPECT_EQ(bench.root->getEnteredChild(), child);
  // The child holds the entered slot in the middle of a press; its deletion must clear that slot,
  // so that the move and release below reach nothing that is gone.
  delete child;  // in the middle of its gesture
  EXPECT_FALSE(bench.root->contains(child));
  EXPECT_EQ(bench.root->getEnteredChild(), nullptr);
  bench.moveTo(16, 16);
  bench.up(16, 16);

  auto* popup = new ProbeWindow(50, 50, true);
  bench.root->showPopup(popup);
  bench.hover(popup->getX() + 5, popup->getY() + 5);
  // The render and click after this must not use the deleted popup.
  delete popup;  // its owner goes while it is shown
  EXPECT_EQ(bench.root->getPopup(), nullptr);
  bench.render();
  bench.click(5, 5);
}

TEST_F(Tree, DeleteChildrenDeletesEachChildOnce) {
  bool deletedA = false, deletedB = false;
  auto* a = new ProbeWidget(0, 0, 5, 5, kRed, &deletedA);
  auto* b = new ProbeWidget(0, 0, 5, 5, kRed, &deletedB);
  auto* panel = new ColourPanel(&bench.instrument, &bench.gui, kBlue);
  bench.root->addChild(panel);
  panel->addChild(a);
  panel->addChild(b);
  // The same child is now listed twice, yet deleteChildren must delete it only once and leave the
  // panel with no children.
  panel->addChild(a);  // twice in the list
  panel->deleteChildren();
  EXPECT_TRUE(deletedA && deletedB);
  EXPECT_EQ(panel->childCount(), 0);
}

}  // namespace
