// Option menus, text fields, kick, on/off and movie-bitmap controls and
// tooltips on a headless frame, answered by a scripted presenter.

#include <gtest/gtest.h>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CKickButton.h"
#include "platform/gui/CMovieBitmap.h"
#include "platform/gui/COnOffButton.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTooltipSupport.h"
#include "platform/gui/ScriptedGuiPresenter.h"
#include "tests/platform/gui/PixelProbe.h"
#include "tests/platform/gui/ProbeView.h"

using namespace lumo::gui::test;
using lumo::gui::ScriptedGuiPresenter;

namespace {

// Heard turns each listener callback into one string holding the control's tag, and for value
// changes the value cut to an int, so a test can compare the whole call order as one vector.
struct Heard : CControlListener {
  std::vector<std::string> calls;
  void valueChanged(CControl* c) override {
    // The value is cast to int, so a menu value of 3.0f reads "changed 120 3" and any fraction is
    // cut off.
    calls.push_back("changed " + std::to_string(c->getTag()) + " " + std::to_string(static_cast<int>(c->getValue())));
  }
  void controlBeginEdit(CControl* c) override { calls.push_back("begin " + std::to_string(c->getTag())); }
  void controlEndEdit(CControl* c) override { calls.push_back("end " + std::to_string(c->getTag())); }
};

struct Controls : ::testing::Test {
  // The frame is released in the destructor with forget, not delete; the views the tests add to it
  // are never released on their own.
  CFrame* frame = new CFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
  ScriptedGuiPresenter script;
  // It is declared after script, so it is built after script and destroyed before it.
  lumo::gui::ScopedPresenter scoped{script};
  Heard heard;
  ~Controls() override { frame->forget(); }
  // A click is a down and an up at the same point with no idle between them, so whatever the press
  // opens runs inside onMouseDown.
  void click(CCoord x, CCoord y, long buttons = kLButton) {
    CPoint p(x, y);
    frame->onMouseDown(p, buttons);
    frame->onMouseUp(p, buttons);
  }
};

// A strip of frames of 10 x 10, frame i filled with colour i.
juce::Image stripOf(std::initializer_list<CColor> colors) {
  // Each colour adds a 10 x 10 frame below the last, so two colours give an image 10 wide and 20
  // high.
  juce::Image strip(juce::Image::RGB, 10, 10 * static_cast<int>(colors.size()), false);
  int i = 0;
  // The post-increment puts frame i in rows 10 * i to 10 * i + 9, so frame 1 fills rows 10 to 19.
  for (const CColor& c : colors) strip.clear(juce::Rectangle<int>(0, 10 * i++, 10, 10), juce::Colour(c.red, c.green, c.blue));
  return strip;
}

constexpr CColor kOff(10, 10, 120);
constexpr CColor kOn(240, 200, 10);

COptionMenu* bankMenu(CControlListener* listener) {
  // Tag 120 is the tag every begin and end call carries in the tests below, even when the chosen
  // entry sits in a submenu.
  auto* menu = new COptionMenu(CRect(10, 10, 40, 30), listener, 120, nullptr, nullptr, kMenuCheckStyle);
  auto* factory = new COptionMenu(CRect(), listener, 121);
  factory->addEntry("Pads");
  factory->addEntry("Leads");
  auto* user = new COptionMenu(CRect(), nullptr, 122);  // reports through the popped-up menu's listener
  user->addEntry("Mine");
  // Entry indices counting the separator run Factory 0, separator 1, User 2, "New bank ..." 3,
  // Gone 4.
  menu->addEntry(factory, "Factory");
  menu->addEntry("-");
  menu->addEntry(user, "User");
  menu->addEntry("New bank ...");
  menu->addEntry("Gone", -1, kMenuItemDisabled);
  // Making entry 0 current is why the shown list reads "[x] Factory >" under the check style.
  menu->setCurrent(0);
  return menu;
}

TEST_F(Controls, AChosenEntryBecomesTheValueOfTheMenuThatHoldsItAndItsListenerHearsIt) {
  COptionMenu* menu = bankMenu(&heard);
  frame->addView(menu);
  // The scripted answers are queued, and each popup uses up the next one in order: first "New bank
  // ...", then Leads, then Mine.
  script.chooseMenuEntry({"New bank ..."});
  script.chooseMenuEntry({"Factory", "Leads"});
  script.chooseMenuEntry({"User", "Mine"});
  click(15, 15);
  // The value counts the separator: "New bank ..." is entry 3 with it and 2 without.
  EXPECT_EQ(menu->getValue(), 3.0f);
  EXPECT_EQ(menu->getCurrentIndex(false), 2);  // the separator not counted
  click(15, 15);
  click(15, 15);
  long index = -1;
  // Mine is entry 0 of the User submenu, and getSubMenu(2) reaches User by its index that counts
  // the separator.
  COptionMenu* last = menu->getLastItemMenu(index);
  EXPECT_EQ(last, menu->getSubMenu(2));
  EXPECT_EQ(index, 0);
  // Begin and end name the menu that popped up (120), while changed names the menu that holds the
  // entry: 121 with value 1 for Leads, 122 with value 0 for Mine.
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"begin 120", "changed 120 3", "end 120", "begin 120",
                                                   "changed 121 1", "end 120", "begin 120", "changed 122 0",
                                                   "end 120"}));
  ASSERT_EQ(script.menusShown().size(), 3u);
  // In a shown list "[x]" marks a checked entry, " >" a submenu and "(off)" a disabled one.
  EXPECT_EQ(script.menusShown()[0].entries,
            (std::vector<std::string>{"[x] Factory >", "-", "User >", "New bank ...", "(off) Gone"}));
  EXPECT_EQ(script.menusShown()[0].area, CRect(10, 10, 40, 30));
}

TEST_F(Controls, ADismissedMenuOrADisabledEntryChangesNothingAndReportsNoValue) {
  COptionMenu* menu = bankMenu(&heard);
  frame->addView(menu);
  script.dismissMenu();
  // A dismissal and a pick of the disabled entry both make popup return false and leave the value
  // at 0, giving a begin and end pair with no changed call.
  script.chooseMenuEntry({"Gone"});
  EXPECT_FALSE(menu->popup());
  EXPECT_FALSE(menu->popup());
  EXPECT_EQ(menu->getValue(), 0.0f);
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"begin 120", "end 120", "begin 120", "end 120"}));
}

TEST_F(Controls, TakeFocusPopsTheMenuUpAtItsPlaceAndAWithoutScriptAnswerIsADismissal) {
  // The rectangle has no size, yet the popup is still reported at exactly that rectangle.
  auto* menu = new COptionMenu(CRect(50, 60, 50, 60), &heard, 7);
  menu->addEntry("a");
  frame->addView(menu);
  // No answer is queued, so the presenter treats this popup as dismissed and the listener hears
  // only begin and end.
  menu->takeFocus();
  ASSERT_EQ(script.menusShown().size(), 1u);
  EXPECT_EQ(script.menusShown()[0].area, CRect(50, 60, 50, 60));
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"begin 7", "end 7"}));
}

TEST_F(Controls, MenuEntriesInsertAtTheirIndexAndCheckMarksCanStandAlone) {
  COptionMenu menu(CRect(), nullptr, 0);
  menu.addEntry("b");
  // Index 0 inserts in front and 99, past the end, appends, so the order is a, b, c.
  menu.addEntry("a", 0);
  menu.addEntry("c", 99);
  // After the separator goes in at 1 the list is a, separator, b, c, and the separator counts as
  // an entry, giving 4.
  menu.addSeparator(1);
  EXPECT_EQ(menu.getNbEntries(), 4);
  EXPECT_EQ(menu.getEntryText(0), "a");
  EXPECT_TRUE(menu.isSeparator(1));
  // Entry b is index 1 when separators are skipped and index 2 when they count.
  EXPECT_EQ(menu.indexWithSeparators(1), 2);
  menu.checkEntry(0, true);
  // checkEntryAlone clears the check on entry 0 that the line above set.
  menu.checkEntryAlone(3);
  EXPECT_FALSE(menu.isCheckEntry(0));
  EXPECT_TRUE(menu.isCheckEntry(3));
  // The out-of-range index is refused, and since nothing was made current before, getCurrent stays
  // -1.
  EXPECT_FALSE(menu.setCurrent(9));
  EXPECT_EQ(menu.getCurrent(), -1);
  menu.removeAllEntry();
  EXPECT_EQ(menu.getNbEntries(), 0);
}

TEST_F(Controls, AConfirmedTextEditReplacesTheTextAndACancelledOneDoesNot) {
  auto* field = new CTextEdit(CRect(0, 100, 100, 124), &heard, 5001, "Factory");
  frame->addView(field);
  // A string answer confirms the edit with that text; nullopt cancels it.
  script.answerTextEdit(std::string("Mine"));
  script.answerTextEdit(std::nullopt);
  click(10, 110);
  click(10, 110);
  EXPECT_EQ(field->getText(), "Mine");
  // fieldsEdited records the text each edit opened with, so the second edit starts from the
  // confirmed "Mine".
  EXPECT_EQ(script.fieldsEdited(), (std::vector<std::string>{"Factory", "Mine"}));
  // The confirmed edit reports a changed call with value 0; the cancelled one only begins and
  // ends.
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"begin 5001", "changed 5001 0", "end 5001", "begin 5001",
                                                   "end 5001"}));
}

TEST_F(Controls, AKickButtonIsOnWhileHeldAndShowsItsPressedFrame) {
  // Frame 0 of the strip is kOff and frame 1 is kOn.
  auto* strip = new CBitmap(stripOf({kOff, kOn}));
  auto* kick = new CKickButton(CRect(100, 0, 110, 10), &heard, 5000, strip);
  // The strip is released here, yet the button still draws from it below, so the button holds a
  // reference of its own.
  strip->forget();
  frame->addView(kick);
  CPoint p(105, 5);
  // Pressing sets value 1 and release sets 0, which gives the two changed calls between one begin
  // and end.
  frame->onMouseDown(p, kLButton);
  EXPECT_TRUE(areaIs(frame->render(), CRect(100, 0, 110, 10), kOn));
  frame->onMouseUp(p, kLButton);
  EXPECT_TRUE(areaIs(frame->render(), CRect(100, 0, 110, 10), kOff));
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"begin 5000", "changed 5000 1", "changed 5000 0", "end 5000"}));
}

TEST_F(Controls, AnOnOffButtonSwitchesAtEachClick) {
  auto* strip = new CBitmap(stripOf({kOff, kOn}));
  auto* button = new COnOffButton(CRect(120, 0, 130, 10), &heard, 113, strip);
  strip->forget();
  frame->addView(button);
  // The first click turns the value from 0 to 1, which shows frame 1 (kOn).
  click(125, 5);
  EXPECT_EQ(button->getValue(), 1.0f);
  EXPECT_TRUE(areaIs(frame->render(), CRect(120, 0, 130, 10), kOn));
  click(125, 5);
  EXPECT_EQ(button->getValue(), 0.0f);
  click(125, 5, kRButton);  // only the left button switches
  EXPECT_EQ(button->getValue(), 0.0f);
}

TEST_F(Controls, AMovieBitmapShowsTheFrameItsValuePicks) {
  constexpr CColor kMid(90, 200, 90);
  auto* strip = new CBitmap(stripOf({kOff, kMid, kOn}));
  auto* movie = new CMovieBitmap(CRect(140, 0, 150, 10), nullptr, 0, 3, 10, strip);
  strip->forget();
  frame->addView(movie);
  // Values 0, 0.4 and 0.8 pick frames 0, 1 and 2 of the three-frame strip.
  for (const auto& [value, color] : {std::pair{0.0f, kOff}, {0.4f, kMid}, {0.8f, kOn}}) {
    movie->setValue(value);
    EXPECT_TRUE(areaIs(frame->render(), CRect(140, 0, 150, 10), color)) << value;
  }
  CPoint p(145, 5);
  // The movie bitmap does not take clicks, so the press is reported as not handled.
  EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseEventNotHandled);
}

TEST_F(Controls, ATooltipShowsAfterTheDelayAndGoesAtAClickOrWhenThePointerLeaves) {
  // The clock lambda captures now by reference, so adding to it moves the frame's time without
  // real waiting.
  std::int64_t now = 1000;
  frame->setClock([&now] { return now; });
  // With a delay of 500 the tip is still hidden 499 ms after the pointer arrives and shows at
  // exactly 500, but only when idle runs.
  auto* tips = new CTooltipSupport(frame, 500);
  auto* a = new ProbeView(CRect(0, 0, 50, 50), kOff);
  a->setTooltipText("Save");
  frame->addView(a);
  CPoint over(10, 10);
  frame->onMouseMoved(over, 0);
  now += 499;
  frame->idle();
  EXPECT_EQ(frame->getShownTooltip(), "");
  now += 1;
  frame->idle();
  EXPECT_EQ(frame->getShownTooltip(), "Save");
  // Pressing over the view hides the tip at once, without an idle.
  frame->onMouseDown(over, kLButton);
  EXPECT_EQ(frame->getShownTooltip(), "");
  frame->onMouseUp(over, kLButton);
  now += 2000;
  frame->idle();
  EXPECT_EQ(frame->getShownTooltip(), "");  // not again over the clicked view
  CPoint away(200, 150);
  // Leaving and coming back arms the tip again; it needs another full delay of 500 before idle
  // shows it.
  frame->onMouseMoved(away, 0);
  frame->onMouseMoved(over, 0);
  now += 500;
  frame->idle();
  EXPECT_EQ(frame->getShownTooltip(), "Save");
  // Leaving hides the tip at once, with no idle needed.
  frame->onMouseMoved(away, 0);
  EXPECT_EQ(frame->getShownTooltip(), "");
  // Forgetting the tooltip support also detaches it from the frame.
  tips->forget();
  EXPECT_EQ(frame->getTooltipSupport(), nullptr);
}

// A menu's list runs a loop of its own, in which the frame does not idle: a
// tooltip shown before the click must be gone from the picture the user sees
// behind the list.
TEST_F(Controls, ATooltipIsOffTheScreenWhileAMenuListIsUp) {
  std::int64_t now = 1000;
  frame->setClock([&now] { return now; });
  auto* tips = new CTooltipSupport(frame, 500);
  auto* poly = new ProbeView(CRect(0, 0, 50, 20), kOff);
  poly->setTooltipText("Polyphony");
  frame->addView(poly);
  auto* mode = new COptionMenu(CRect(60, 0, 100, 20), &heard, 143);
  mode->addEntry("Low");
  frame->addView(mode);
  CPoint over(10, 10);
  frame->onMouseMoved(over, 0);
  // 600 is past the delay of 500, so this idle shows the tip.
  now += 600;
  frame->idle();
  ASSERT_EQ(frame->getShownTooltip(), "Polyphony");
  // While the tip is shown, this probe area is the tip's colour in the frame's picture.
  ASSERT_TRUE(areaIs(frame->picture(), CRect(19, 30, 21, 44), CColor(255, 255, 225)));
  click(80, 10);  // straight from one to the other, no idle between
  ASSERT_EQ(script.menusShown().size(), 1u);
  // The screen the presenter captured when the list came up must not show the tip's colour there,
  // although no idle ran between the tip showing and the click.
  EXPECT_FALSE(areaIs(script.menusShown()[0].screen, CRect(19, 30, 21, 44), CColor(255, 255, 225)));
  tips->forget();
}

// No presenter is scoped here, so the headless frame answers every popup and edit as dismissed:
// both return false and the text stays as it was.
TEST(ControlsWithoutScript, AHeadlessFrameDismissesMenusAndTextEditsWithoutBlocking) {
  CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
  auto* menu = new COptionMenu(CRect(0, 0, 20, 20), nullptr, 1);
  menu->addEntry("only");
  auto* field = new CTextEdit(CRect(0, 50, 50, 70), nullptr, 2, "text");
  frame->addView(menu);
  frame->addView(field);
  EXPECT_FALSE(menu->popup());
  EXPECT_FALSE(field->edit());
  EXPECT_EQ(field->getText(), "text");
  frame->forget();
}

}  // namespace
