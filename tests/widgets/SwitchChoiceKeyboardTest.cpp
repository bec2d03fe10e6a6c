// Switches, kick buttons, choices, the keyboard, lamps, hit zones and the
// formant pad driven through the headless editor.

#include <gtest/gtest.h>

#include "platform/gui/COptionMenu.h"
#include "tests/widgets/support/WidgetBench.h"
#include "widgets/AChoice.h"
#include "widgets/ADragableFormantGrid.h"
#include "widgets/AHitZone.h"
#include "widgets/AKickButton.h"
#include "widgets/ALamp.h"
#include "widgets/ALumoBrakKeyboard.h"
#include "widgets/ASwitch.h"
#include "widgets/ChoiceDescriptor.h"
#include "widgets/ControlGeometry.h"

using namespace lumo::widgets::test;

namespace {

CBitmap* blankPicture(int w, int h) { return new CBitmap(juce::Image(juce::Image::RGB, w, h, true)); }

struct Controls : ::testing::Test {
  WidgetBench bench;
  std::vector<CBitmap*> bitmaps;
  ~Controls() override {
    for (CBitmap* b : bitmaps) b->forget();
  }
  CBitmap* bitmap(int w, int h) {
    bitmaps.push_back(blankPicture(w, h));
    return bitmaps.back();
  }
};

// ---- switches ----

TEST_F(Controls, ASwitchClickAdvancesToTheMiddleOfTheNextPositionOrFollowsTheClicksHeight) {
  struct Case {
    int positions;
    int clickMode;
    float start;
    int y;  // of the click, in the switch
    float value;
  };
  const Case cases[] = {
      {3, 0, 0.9f, 5, 1.0f / 6},  // position 2 wraps to position 0
      {3, 0, 0.0f, 5, 0.5f},      {2, 0, 0.3f, 5, 0.75f}, {2, 0, 0.75f, 5, 0.25f},
      {3, 1, 0.0f, 30, 0.75f},    // 30 of 40 pixels
      {3, 1, 0.5f, 0, 0.0f},      {3, 2, 0.4f, 10, 0.4f},  // another mode changes nothing
  };
  for (const Case& c : cases) {
    SwitchDescriptor look(bitmap(20, 40 * c.positions), 20, 40, c.positions, false);
    look.clickMode = c.clickMode;
    bench.plugin.store(134, c.start);
    auto* sw = bench.add(new ASwitch(&look, &bench.instrument, 134, true), 300, 100);
    bench.click(305, 100 + c.y);
    EXPECT_NEAR(bench.plugin.value(134), c.value, 1e-6) << c.positions << " " << c.clickMode << " " << c.start;
    delete sw;
  }
  EXPECT_TRUE(bench.plugin.callsOf("begin").empty());  // switches send no edit gestures
}

TEST_F(Controls, ASwitchShowsItsPositionsFrameReversedOrDisabled) {
  // A strip of 3 positions and a disabled frame, each frame one grey level.
  juce::Image strip(juce::Image::RGB, 10, 40, true);
  for (int f = 0; f < 4; ++f) strip.clear(juce::Rectangle<int>(0, f * 10, 10, 10), juce::Colour::greyLevel(0.2f * (f + 1)));
  auto* picture = new CBitmap(strip);
  bitmaps.push_back(picture);
  SwitchDescriptor look(picture, 10, 10, 3, false);
  ASSERT_TRUE(look.hasDisabledFrame);
  auto* sw = bench.add(new ASwitch(&look, &bench.instrument, 134, true), 50, 50);
  auto frameShown = [&] {
    bench.render();
    const juce::Colour c = bench.pixel(55, 55);
    return static_cast<int>(std::lround(c.getFloatRed() / 0.2f)) - 1;
  };
  struct Case {
    float value;
    bool reversed, enabled;
    int frame;
  };
  for (const Case c : {Case{0.0f, false, true, 0}, Case{0.5f, false, true, 1}, Case{1.0f, false, true, 2},
                       Case{1.0f, true, true, 0}, Case{0.2f, true, true, 2}, Case{0.5f, false, false, 3}}) {
    look.reversed = c.reversed;
    sw->setEnabled(c.enabled);
    bench.plugin.setParameter(134, c.value);
    EXPECT_EQ(frameShown(), c.frame) << c.value << " " << c.reversed << " " << c.enabled;
  }
}

TEST_F(Controls, AKickButtonHoldsItsParameterAtOneWhilePressed) {
  SwitchDescriptor look(bitmap(20, 40), 20, 20, 2, false);
  auto* kick = bench.add(new AKickButton(&look, &bench.instrument, 242), 10, 10);
  bench.down(15, 15);
  EXPECT_TRUE(kick->isPressed());
  EXPECT_FLOAT_EQ(bench.plugin.value(242), 1.0f);
  bench.up(15, 15);
  EXPECT_FLOAT_EQ(bench.plugin.value(242), 0.0f);
  bench.instrument.learning = true;
  bench.plugin.forgetCalls();
  bench.click(15, 15);
  EXPECT_EQ(bench.instrument.learnCalls, (std::vector<std::string>{"window 242", "start 242"}));
  EXPECT_EQ(bench.plugin.calls(), std::vector<std::string>{"automate 242 0.0000"});  // the release still sends 0
}

// ---- choices ----

struct Choices : Controls {
  ChoiceDescriptor items{nullptr, 12, kNormalFace, kBlackCColor, kGreyCColor, nullptr};
  Choices() {
    items.addItem("Saw", 7);
    items.addItem("-GShapes", 8);
    items.addItem("Pulse", 9);
  }
};

TEST_F(Choices, TheMenuListsTheItemsAndAChoiceSendsTheItemsValue) {
  bench.plugin.store(126, 9.0f);
  auto* choice = bench.add(new AChoice(&items, &bench.instrument, 126), 400, 300);
  choice->setBounds(400, 300, 60, 16);
  EXPECT_EQ(choice->getSelectedIndex(), 2);
  bench.script.chooseMenuEntry({"Saw"});
  bench.click(410, 305);
  ASSERT_EQ(bench.script.menusShown().size(), 1u);
  const auto& shown = bench.script.menusShown().front();
  EXPECT_EQ(shown.entries, (std::vector<std::string>{"Saw", "(off) Shapes", "Pulse"}));
  // The menu pops up at the field's place in the toolkit frame.
  EXPECT_EQ(shown.area, CRect(400, 300 + WidgetBench::kTop, 400, 300 + WidgetBench::kTop));
  EXPECT_EQ(choice->getMenu()->getNbItemsPerColumn(), 24);
  EXPECT_FLOAT_EQ(bench.plugin.value(126), 7.0f);
  EXPECT_EQ(choice->getSelectedIndex(), 0);
  EXPECT_EQ(bench.aframe->getOverlayView(), nullptr);  // the menu left the screen
  // A dismissed menu changes nothing and leaves no menu behind either.
  bench.click(410, 305);
  EXPECT_FLOAT_EQ(bench.plugin.value(126), 7.0f);
  EXPECT_EQ(bench.aframe->getOverlayView(), nullptr);
  EXPECT_FALSE(bench.frame->isChild(choice->getMenu()));
}

TEST_F(Choices, AValueSelectsItsItemAndAnUnknownValueTheFirst) {
  auto* choice = bench.add(new AChoice(&items, &bench.instrument, 126), 400, 300);
  struct Case {
    float value;
    int index;
  };
  for (const Case c : {Case{9.0f, 2}, Case{8.0f, 1}, Case{7.9f, 0}, Case{42.0f, 0}, Case{9.0f, 2}}) {
    bench.plugin.setParameter(126, c.value);
    EXPECT_EQ(choice->getSelectedIndex(), c.index) << c.value;
  }
  EXPECT_EQ(choice->getSelectedLabel(), "Pulse");
}

TEST_F(Choices, AFreeChoiceTellsItsListener) {
  struct Listener : AChoiceListener {
    std::vector<int> heard;
    void choiceChanged(AChoice* choice, int index) override { heard.push_back(index); }
  } listener;
  auto* choice = bench.add(new AChoice(&items, &listener), 10, 10);
  choice->setBounds(10, 10, 50, 16);
  bench.script.chooseMenuIndex({2});
  bench.click(15, 15);
  choice->setEnabled(false);
  bench.click(15, 15);  // taken, nothing shown
  EXPECT_EQ(listener.heard, std::vector<int>{2});
  EXPECT_EQ(bench.script.menusShown().size(), 1u);
  EXPECT_TRUE(bench.plugin.calls().empty());
}

// ---- keyboard ----

TEST_F(Controls, KeyboardPointsPlayTheirKeys) {
  // Clicked through the headless editor on a keyboard at (80, 450): a point
  // on a key plays it at velocity 64 and the release stops it; a gap plays
  // nothing.
  bench.add(new ALumoBrakKeyboard(&bench.instrument), 80, 450);
  struct Case {
    int x, y;
    int note;  // -1: none
  };
  const Case cases[] = {
      {0, 150, 41},    // the left-edge F
      {0, 50, -1},     // above it: the E-F gap
      {20, 50, 42},    // F sharp
      {132, 10, 49},   // upper left of C: C sharp
      {132, 150, 48},  // lower: C
      {184, 10, 49},   // the C sharp band is 53 pixels wide
      {185, 10, 51},   // D sharp
      {230, 10, -1},   // the E-F gap
      {350, 10, -1},   // the B-C gap
      {856, 150, 84},  // the final C
      {856, 50, 85},   // a C sharp past the last key: the keyboard plays nothing there
  };
  for (const Case& c : cases) {
    const int index = controls::keyIndexAt(c.x, c.y);
    EXPECT_EQ(index < 0 ? -1 : index + 36, c.note) << c.x << "," << c.y;
    bench.plugin.forgetCalls();
    bench.click(80 + c.x, 450 + c.y);
    const bool plays = c.note >= 41 && c.note <= 84;
    const std::string note = std::to_string(c.note);
    const std::vector<std::string> expected =
        plays ? std::vector<std::string>{"note " + note + " 64", "note " + note + " 0"} : std::vector<std::string>{};
    EXPECT_EQ(bench.plugin.callsOf("note"), expected) << c.x << "," << c.y;
  }
}

TEST_F(Controls, DraggingAcrossKeysReleasesTheOldKeyBeforeItPlaysTheNew) {
  auto* keys = bench.add(new ALumoBrakKeyboard(&bench.instrument), 80, 450);
  bench.down(80 + 0, 450 + 150);   // F 41
  bench.moveTo(80 + 10, 450 + 150);  // the same key: nothing
  bench.moveTo(80 + 40, 450 + 150);  // G 43
  EXPECT_TRUE(keys->isKeyDown(43));
  EXPECT_FALSE(keys->isKeyDown(41));
  bench.moveTo(80 + 0, 450 + 50);    // the E-F gap: no key
  bench.moveTo(80 + 132, 450 + 10);  // C sharp 49
  bench.up(80 + 132, 450 + 10);
  EXPECT_EQ(bench.plugin.callsOf("note"), (std::vector<std::string>{"note 41 64", "note 41 0", "note 43 64",
                                                                    "note 43 0", "note 49 64", "note 49 0"}));
  EXPECT_FALSE(keys->isKeyDown(49));
  keys->setKeyLit(60, true);
  keys->setKeyLit(20, true);  // outside the keyboard: ignored
  EXPECT_TRUE(keys->isKeyDown(60));
}

// ---- lamps, hit zones ----

TEST_F(Controls, ALampStaysLitAtLeast100MillisecondsAfterItsLastSwitchOn) {
  SwitchDescriptor look(bitmap(10, 20), 10, 10, 2, false);
  auto* lamp = bench.add(new ALamp(&look), 5, 5);
  lamp->setState(1);
  bench.advance(50);
  lamp->setState(0);
  EXPECT_EQ(lamp->getState(), 1);
  bench.advance(50);
  bench.idle();
  EXPECT_EQ(lamp->getState(), 1);  // exactly 100 ms: not past yet
  bench.advance(1);
  bench.idle();
  EXPECT_EQ(lamp->getState(), 0);
  bench.advance(500);
  lamp->setState(1);
  bench.advance(101);
  lamp->setState(0);  // late enough: at once
  EXPECT_EQ(lamp->getState(), 0);
}

TEST_F(Controls, AHitZoneReportsItsIdAndDrawsNothing) {
  struct Listener : AHitZoneListener {
    std::vector<int> ids;
    void hitZoneClicked(int id) override { ids.push_back(id); }
  } listener;
  auto* zone = bench.add(new AHitZone(9, &listener), 600, 20);
  zone->setBounds(600, 20, 30, 30);
  bench.render();
  bench.click(610, 30);
  EXPECT_EQ(listener.ids, std::vector<int>{9});
  EXPECT_EQ(bench.pixel(610, 30), juce::Colour(WidgetBench::kPanelColour.red, WidgetBench::kPanelColour.green,
                                               WidgetBench::kPanelColour.blue));
}

// ---- the formant pad ----

struct Pad : Controls, ADragableFormantGridClient {
  // Ids: 0 repaint only, vowel i at 150 + 2i (x) and 151 + 2i (y), the cursor 160/161, 13 -> 170.
  int parameterIdFor(int k) override {
    if (k == 0) return 171;
    if (k <= 12) return 149 + k;
    return 170;
  }
  float cursorX = 0.5f, cursorY = 0.5f;
  bool getPointPosition(int index, float* x, float* y) override {
    *x = cursorX;
    *y = cursorY;
    return true;
  }
  bool getCursorAmount(float* amount) override {
    *amount = 0.3f;
    return true;
  }
  ADragableFormantGrid* grid = nullptr;
  std::array<const SwitchDescriptor*, 7> looks{};
  std::vector<std::unique_ptr<SwitchDescriptor>> owned;
  void build() {
    owned.push_back(std::make_unique<SwitchDescriptor>(bitmap(106, 93), 106, 93, 2, false));
    looks[0] = owned.back().get();
    for (int i = 1; i < 7; ++i) {
      owned.push_back(std::make_unique<SwitchDescriptor>(bitmap(16, 16), 16, 16, 1, true));
      looks[i] = owned.back().get();
    }
    // Vowel 0 at pad (20, 30), the others far away.
    bench.plugin.store(150, 20.0f / 109);
    bench.plugin.store(151, 30.0f / 95);
    for (int i = 1; i < 5; ++i) bench.plugin.store(150 + 2 * i, 1.0f);
    grid = bench.add(new ADragableFormantGrid(looks, &bench.instrument, 166, this), 284, 15);
  }
};

TEST_F(Pad, AClickOnEmptyPadMovesTheCursorAndAVowelIsDraggedAndPinnedAtTheEdge) {
  build();
  bench.plugin.store(170, 1.0f);
  bench.click(284 + 60, 15 + 70);
  EXPECT_NEAR(bench.plugin.value(160), 60.0f / 109, 1e-6);
  EXPECT_NEAR(bench.plugin.value(161), 70.0f / 95, 1e-6);
  EXPECT_FLOAT_EQ(bench.plugin.value(170), 0.0f);
  // Grabbed three pixels off its centre, vowel 0 keeps that offset and stops at the edge.
  bench.drag(CPoint(284 + 23, 15 + 30), CPoint(284 - 40, 15 + 32));
  EXPECT_FLOAT_EQ(bench.plugin.value(150), 0.0f);
  EXPECT_NEAR(bench.plugin.value(151), 32.0f / 95, 1e-6);
  EXPECT_EQ(grid->pointX(0), 0.0f);
  bench.plugin.setParameter(152, 0.5f);  // vowel 1 moved by the host
  EXPECT_EQ(grid->pointX(1), 54.0f);     // 54.5 truncated
}

TEST_F(Pad, TheBackgroundFrameStaysInsideItsStrip) {
  build();
  for (float value : {0.0f, 0.49f, 0.5f, 1.0f}) {
    bench.plugin.setParameter(166, value);
    EXPECT_EQ(grid->backgroundFrame(), value < 0.5f ? 0 : 1) << value;
    bench.render();
  }
}

}  // namespace
