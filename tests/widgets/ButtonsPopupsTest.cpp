// Buttons and their groups, name popups, the value popups' lines and the
// text display.

#include <gtest/gtest.h>

#include <thread>

#include "tests/widgets/support/WidgetBench.h"
#include "widgets/AButtonGroup.h"
#include "widgets/AChoice.h"
#include "widgets/AControlPopup.h"
#include "widgets/ADisplay.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AKnob.h"
#include "widgets/ANamePopup.h"
#include "widgets/AOscFreqPopup.h"
#include "widgets/ChoiceDescriptor.h"

using namespace lumo::widgets::test;

namespace {

// The fixture is itself the group's listener. It records every call as a string in heard so the
// tests can check the order of events.
struct Buttons : ::testing::Test, AButtonGroupListener {
  WidgetBench bench;
  // With -1, -1 a button takes its size from this 20×40 image: 20 wide and half the height, 20
  // high. So a button placed at x covers x..x+19 and rows 10..29.
  CBitmap* image = new CBitmap(juce::Image(juce::Image::RGB, 20, 40, true));
  ButtonDescriptor look{image, -1, -1};
  std::vector<std::string> heard;
  // The fixture's own reference is released here, while the buttons' look still points at the
  // image.
  ~Buttons() override { image->forget(); }

  void buttonSelected(AButtonGroup* group, AButton* button) override {
    heard.push_back("selected " + std::to_string(button->getTag()));
  }
  void buttonToggled(AButtonGroup* group, AButton* button) override {
    heard.push_back("toggled " + std::to_string(button->getTag()) + " " + std::to_string(button->getState()));
  }
  AButton* button(int x) { return bench.add(new AButton(&look, &bench.instrument), x, 10); }
  std::vector<int> states(const AButtonGroup& group) {
    std::vector<int> s;
    for (AButton* b : group.buttons()) s.push_back(b->getState());
    return s;
  }
};

TEST_F(Buttons, AGroupSelectsOneButtonAndShiftTogglesButKeepsOneOn) {
  AButtonGroup group;
  group.setListener(this);
  // The buttons sit at x = 10, 40 and 70 with tags 1 to 3. A click at x = 45 therefore hits the
  // second one (40..59).
  for (int i = 0; i < 3; ++i) group.addButton(button(10 + 30 * i), i + 1);
  bench.click(45, 15);  // the second
  EXPECT_EQ(states(group), (std::vector<int>{0, 1, 0}));
  bench.click(45, 15, kLButton | kShift);  // the only one on: stays on, nobody told
  EXPECT_EQ(states(group), (std::vector<int>{0, 1, 0}));
  bench.click(15, 15, kLButton | kShift);
  EXPECT_EQ(states(group), (std::vector<int>{1, 1, 0}));
  bench.click(45, 15, kLButton | kShift);
  EXPECT_EQ(states(group), (std::vector<int>{1, 0, 0}));
  // With multi-select off, a shift-click acts like a plain click: only the clicked button stays
  // on.
  group.multiSelectAllowed = false;
  bench.click(75, 15, kLButton | kShift);  // exclusive then
  EXPECT_EQ(states(group), (std::vector<int>{0, 0, 1}));
  // Only clicks that changed a state were reported. The refused shift-click on the only lit button
  // added nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"selected 2", "toggled 1 1", "toggled 2 0", "selected 3"}));
  heard.clear();
  // An index past the end (3) or below zero (-1) leaves every button off.
  for (int index : {3, -1}) {
    group.select(index, true);
    EXPECT_EQ(states(group), (std::vector<int>{0, 0, 0}));
  }
  // With false the state changes but the listener hears nothing. Passing true at the next select
  // reports the selection.
  group.select(0, false);
  EXPECT_EQ(states(group), (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(heard.empty());
  group.select(1, true);
  EXPECT_EQ(heard, std::vector<std::string>{"selected 2"});
}

// A disabled button declines the click, so its state stays 0 and the listener hears nothing.
TEST_F(Buttons, ADisabledButtonDeclinesAndGetsNoRelease) {
  AButtonGroup group;
  group.setListener(this);
  AButton* b = button(10);
  group.addButton(b, 1);
  b->setEnabled(false);
  bench.click(15, 15);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(b->getState(), 0);
}

TEST_F(Buttons, ANamePopupShowsAfterASecondAndAtOnceFromTheNextButton) {
  AButton* first = button(10);
  AButton* second = button(40);
  AButton* nameless = button(70);
  first->setName("Save");
  second->setName("Load");
  bench.hover(15, 15);
  // More than a second of hovering passes before the idle, which then opens the first popup.
  bench.advance(1001);
  bench.idle();
  auto* popup = dynamic_cast<ANamePopup*>(bench.root->getPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getName(), "Save");
  // The button covers 10..29 on both axes, so its right and bottom edges are both 30.
  EXPECT_EQ(popup->getX(), 30);  // right of the button
  EXPECT_EQ(popup->getY(), 30);  // below it
  bench.hover(35, 15);  // between the buttons: the first's popup closes
  bench.advance(10);
  bench.hover(45, 15);  // the second within 50 ms: its name at once
  popup = dynamic_cast<ANamePopup*>(bench.root->getPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getName(), "Load");
  bench.hover(75, 15);
  // Even five seconds on a button with no name opens nothing.
  bench.advance(5000);
  bench.idle();
  EXPECT_EQ(bench.root->getPopup(), nullptr);  // no name, no popup
  EXPECT_EQ(nameless->getNamePopup(), nullptr);
}

TEST_F(Buttons, ANamePopupGivesWayToAWindowThatIsNotTransient) {
  AButton* b = button(10);
  b->setName("Save");
  // A window that is not transient is already shown when the name popup asks for the slot. The
  // window keeps the slot and the name popup is refused.
  ProbeWindow learn(100, 100, false);
  learn.setPosition(500, 500);
  bench.root->showPopup(&learn);
  b->showNamePopup();
  EXPECT_EQ(bench.root->getPopup(), &learn);
  EXPECT_EQ(b->getNamePopup(), nullptr);  // refused, deleted at once
  bench.root->closePopup(&learn);
}

TEST_F(Buttons, TheCloseButtonDrawsAFramedCross) {
  auto* close = bench.add(new ACloseButton(), 100, 100);
  bench.render();
  EXPECT_EQ(bench.pixel(100, 100), juce::Colour(0, 0, 0));        // outline corner
  EXPECT_LT(bench.pixel(105, 105).getRed(), 128);                 // on the cross
  EXPECT_EQ(bench.pixel(106, 103), juce::Colour(255, 255, 255));  // inside, off the cross
  // The close button has a fixed width of 12, whatever its look.
  EXPECT_EQ(close->getWidth(), 12);
}

// ---- popups and displays ----

struct Popups : ::testing::Test {
  WidgetBench bench;
  Popups() {
    // These names and stored values are what the popups' lines read.
    bench.plugin.names[26] = "CutOff";
    bench.plugin.names[27] = "Emphasis";
    bench.plugin.store(26, 0.5f);
    bench.plugin.store(27, 0.25f);
  }
};

TEST_F(Popups, ValuePopupsShowNamesAndValuesAsThePlugInWritesThem) {
  AControlPopup single(&bench.instrument, 26, -1, nullptr, nullptr);
  // One parameter gives two lines, 30 high. Its value is written with two decimals, so 0.5 reads
  // "0.50".
  EXPECT_EQ(single.getHeight(), 30);
  EXPECT_EQ(single.line(0), "CutOff");
  EXPECT_EQ(single.line(1), "0.50");

  // A second parameter adds a third line carrying the right-click hint, and the popup becomes
  // 192×43.
  AControlPopup two(&bench.instrument, 26, 27, nullptr, nullptr);
  EXPECT_EQ(two.getWidth(), 192);
  EXPECT_EQ(two.getHeight(), 43);
  EXPECT_EQ(two.line(2), "Emphasis : 0.25 (right click)");

  ChoiceDescriptor sources(nullptr, 12, 0, kBlackCColor, kGreyCColor, nullptr);
  sources.addItem("LFO", 0);
  sources.addItem("Env 1", 1);
  AChoice source(&sources, static_cast<AChoiceListener*>(nullptr));
  AChoice destination(&sources, static_cast<AChoiceListener*>(nullptr));
  destination.setSelectedValue(1);
  // The first line joins the two choices' labels: the source's first item "LFO" and the
  // destination's selected value 1, "Env 1". The value is stored after construction but still
  // shows, so lines read the value when asked.
  AControlPopup routing(&bench.instrument, 36, -1, &source, &destination);
  bench.plugin.store(36, 0.75f);
  EXPECT_EQ(routing.line(0), "LFO -> Env 1");
  EXPECT_EQ(routing.line(1), "0.75");

  // The title comes first, then the two values with their own prefixes. This popup is 256 wide.
  AOscFreqPopup tuning("Coarse Osc2", &bench.instrument, 26, 27);
  EXPECT_EQ(tuning.getWidth(), 256);
  EXPECT_EQ(tuning.line(0), "Coarse Osc2");
  EXPECT_EQ(tuning.line(1), "Coarse tune: 0.50");
  EXPECT_EQ(tuning.line(2), "Fine tune: 0.25 (right click)");
}

TEST_F(Popups, AShownPopupRepaintsWithTheNewValue) {
  // A strip of 64 frames, each 42×41.
  CBitmap* strip = new CBitmap(juce::Image(juce::Image::RGB, 42, 41 * 64, true));
  KnobDescriptor look(strip, 42, 41, 64, false);
  auto* knob = bench.add(new AKnob(&look, &bench.instrument, 26, -1, true), 100, 100);
  knob->showValuePopup();
  bench.render();
  const juce::Image before = bench.frame->picture().createCopy();
  std::thread([&] { bench.plugin.setParameter(26, 0.99f); }).join();
  bench.render();
  int changed = 0;
  // The popup sits at the knob's bottom-right corner, 100 + 42 = 142 and 100 + 41 = 141. It is 192
  // wide and 30 high, so this loop covers exactly its area.
  for (int y = 141; y < 171; ++y) {
    for (int x = 142; x < 334; ++x)
      changed += before.getPixelAt(x, y + WidgetBench::kTop) != bench.pixel(x, y) ? 1 : 0;
  }
  EXPECT_GT(changed, 0) << "the value line is drawn anew";
  // A pixel near the popup's right edge, halfway down, must have this colour.
  EXPECT_EQ(bench.pixel(142 + 190, 141 + 15), juce::Colour(224, 208, 160));
  delete knob;
  strip->forget();
}

TEST_F(Popups, ADisplayShowsItsTextCutTo255Characters) {
  ADisplayStyle style(nullptr, 120, 16, 12, CColor(255, 255, 255), kLeftText, kNormalFace);
  auto* display = bench.add(new ADisplay(&style, "Controller 74", false), 20, 400);
  EXPECT_EQ(display->getWidth(), 120);
  // 300 characters are cut to 255.
  display->setText(std::string(300, 'x').c_str());
  EXPECT_EQ(display->getText().size(), 255u);
  display->setText("CC 74");
  bench.render();
  // No picture of its own: the panel shows behind the text.
  EXPECT_EQ(bench.pixel(20 + 119, 401), juce::Colour(WidgetBench::kPanelColour.red, WidgetBench::kPanelColour.green,
                                                     WidgetBench::kPanelColour.blue));
  // Bright pixels are counted in the left 60 columns over the display's 16 rows, where the white
  // left-aligned text is drawn.
  int white = 0;
  for (int x = 20; x < 80; ++x) {
    for (int y = 400; y < 416; ++y) white += bench.pixel(x, y).getRed() > 200 ? 1 : 0;
  }
  EXPECT_GT(white, 10);
}

}  // namespace
