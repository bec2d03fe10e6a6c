// Knobs, coarse-and-fine knobs and sliders driven through the headless
// editor: pixels moved -> value, circular modes and anti-jump, clicks,
// double clicks, spring-back, hover, MIDI-learn clicks, and the frames and
// handle positions values give.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/widgets/support/WidgetBench.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AKnob.h"
#include "widgets/AControlPopup.h"
#include "widgets/ASlider.h"
#include "widgets/ControlGeometry.h"

using namespace lumo::widgets::test;

namespace {

// Parameter ids the plug-in fake stores values under; the learn test expects "26" and "27" in its
// call log.
constexpr int kCutoff = 26;
constexpr int kEmphasis = 27;
// Root position that knob() places its knob at. at() adds these to knob coordinates, so the
// literal clicks at (210, 210) land 10 pixels inside the knob.
constexpr int kKnobX = 200;
constexpr int kKnobY = 200;

// Wraps a fresh w by h image in a CBitmap. The caller releases it with forget(), as the fixtures'
// destructors do.
CBitmap* blank(int w, int h) { return new CBitmap(juce::Image(juce::Image::RGB, w, h, true)); }

struct Knobs : ::testing::Test {
  WidgetBench bench;
  // A strip 42 pixels wide holding 64 frames of 41 pixels each, stacked one above the other. The
  // descriptor below names the same frame size and count.
  CBitmap* strip = blank(42, 41 * 64);
  KnobDescriptor look{strip, 42, 41, 64, false};
  // Releases the strip at teardown, so knobs built on look keep a valid bitmap for the whole test.
  ~Knobs() override { strip->forget(); }

  // Adds a knob on kCutoff at (kKnobX, kKnobY). A secondary id other than -1 gives it a second
  // parameter, which shift or the right button edits.
  AKnob* knob(int secondary = -1) {
    return bench.add(new AKnob(&look, &bench.instrument, kCutoff, secondary, true), kKnobX, kKnobY);
  }
  // Root coordinates of a point given in knob coordinates.
  CPoint at(int x, int y) const { return CPoint(kKnobX + x, kKnobY + y); }
  // press, moveTo and release are separate so a test can stop or advance the clock between the
  // steps of one gesture.
  void press(CPoint p, long buttons = kLButton) { bench.down(p.h, p.v, buttons); }
  void moveTo(CPoint p, long buttons = kLButton) { bench.moveTo(p.h, p.v, buttons); }
  void release(CPoint p, long buttons = kLButton) { bench.up(p.h, p.v, buttons); }
};

TEST_F(Knobs, LinearDragsCover128PixelsAnd2000WithShiftOrTheRightButton) {
  struct Case {
    float start;
    long buttons;
    int pixelsUp;  // negative: down
    float value;
  };
  // Traced cases: 64 up from 0 gives 64/128 = 0.5. 32 down from 0.5 gives 0.25. Shift with 128 up
  // gives 128/2000 = 0.064. The right button with 1000 up gives 0.5. Dragging 300 up from 0, or
  // 200 down from 1, clamps at the end of the range.
  const Case cases[] = {
      {0.0f, kLButton, 128, 1.0f},          {0.0f, kLButton, 64, 0.5f},
      {0.5f, kLButton, -32, 0.25f},         {1.0f, kLButton, -200, 0.0f},  // held at the end
      {0.0f, kLButton, 300, 1.0f},          {0.0f, kLButton | kShift, 128, 0.064f},
      {0.0f, kLButton | kShift, 2000, 1.0f}, {0.0f, kRButton, 1000, 0.5f},
  };
  AKnob* k = knob();
  for (const Case& c : cases) {
    bench.plugin.store(kCutoff, c.start);
    // Each drag starts at the same point and moves only vertically, so only the vertical distance
    // counts.
    bench.drag(at(20, 20), at(20, 20 - c.pixelsUp), c.buttons);
    EXPECT_NEAR(bench.plugin.value(kCutoff), c.value, 1e-5) << c.start << " up " << c.pixelsUp << " " << c.buttons;
    // The frame shown must follow the new value by the same mapping as controls::frameForValue for
    // 64 frames.
    EXPECT_EQ(k->getFrameIndex(), controls::frameForValue(64, c.value));
  }
}

TEST_F(Knobs, ShiftOrTheRightButtonEditsTheSecondParameterAndTheFrameStays) {
  AKnob* k = knob(kEmphasis);
  bench.plugin.store(kCutoff, 0.5f);
  // refresh() makes the knob read the value stored after it was built, so the frame starts at 0.5
  // of 64, which is frame 32.
  k->refresh();
  for (long buttons : {long(kLButton | kShift), long(kRButton)}) {
    bench.plugin.store(kEmphasis, 0.0f);
    // The secondary parameter moves at the 128-pixel rate even with the right button: 64 pixels
    // take it from 0 to 0.5, not to 64/2000.
    bench.drag(at(20, 20), at(20, -44), buttons);  // 64 pixels up
    EXPECT_FLOAT_EQ(bench.plugin.value(kEmphasis), 0.5f) << buttons;
    EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.5f);
    EXPECT_EQ(k->getFrameIndex(), 32);
    EXPECT_EQ(k->getCurrentParameter(), kCutoff);  // back to the first after the release
  }
  // Each drag opens exactly one gesture, and both open it on the secondary id 27, not on kCutoff.
  EXPECT_EQ(bench.plugin.callsOf("begin"), (std::vector<std::string>{"begin 27", "begin 27"}));
}

TEST_F(Knobs, CircularModesFollowThePointerWithoutLeapingAcrossTheEnds) {
  // The pivot is (21, 20); angles run clockwise from straight down between
  // the look's start (3.14 / 6) and end (11 x 3.14 / 6).
  const auto absolute = [](double angle) { return (angle - 3.14 / 6) / (10 * 3.14 / 6); };
  // Seen from the pivot (21, 20): left is a quarter turn from straight down, up is half a turn and
  // right is three quarters. below, at (15, 40), is only about 0.29 radians round, which is short
  // of the 0.52 start, so it maps to 0.
  const CPoint left = at(0, 20), up = at(21, 0), right = at(41, 20), below = at(15, 40);
  struct Case {
    const char* name;
    int mode;
    bool wrap;
    float start;
    CPoint down;
    CPoint to;
    double value;
  };
  // In the relative cases the quarter turn from up to right adds 0.25: 0.3 becomes 0.55, and with
  // wrapping 0.95 becomes 0.2. Without wrapping, a value of 0.95 holds when the pointer would jump
  // it across the ends.
  const Case cases[] = {
      {"absolute jumps to the pointer", InstrumentInterface::kCircularKnobs, false, 0.5f, left, left,
       absolute(M_PI / 2)},
      {"absolute follows", InstrumentInterface::kCircularKnobs, false, 0.3f, left, right, absolute(3 * M_PI / 2)},
      {"absolute below the start is 0", InstrumentInterface::kCircularKnobs, false, 0.15f, below, below, 0.0},
      {"absolute anti-jump holds 0.95", InstrumentInterface::kCircularKnobs, false, 0.95f, left, left, 0.95},
      {"absolute with wrapping jumps", InstrumentInterface::kCircularKnobs, true, 0.95f, left, left,
       absolute(M_PI / 2)},
      {"relative moves by the turn", InstrumentInterface::kRelativeCircularKnobs, false, 0.3f, up, right, 0.55},
      {"relative wraps past 1", InstrumentInterface::kRelativeCircularKnobs, true, 0.95f, up, right, 0.2},
      {"relative anti-jump holds", InstrumentInterface::kRelativeCircularKnobs, false, 0.95f, up, right, 0.95},
  };
  for (const Case& c : cases) {
    // The look and the knob mode must be set before the knob is built. Each case therefore builds
    // its own knob and deletes it at the end.
    look.wrapAllowed = c.wrap;
    bench.instrument.knobMode = c.mode;
    AKnob* k = knob();
    bench.plugin.store(kCutoff, c.start);
    press(c.down);
    moveTo(c.to);
    release(c.to);
    EXPECT_NEAR(bench.plugin.value(kCutoff), c.value, 1e-4) << c.name;
    delete k;
  }
}

TEST_F(Knobs, AltSwapsLinearAndCircularAndALinearLookStaysLinear) {
  AKnob* k = knob();
  bench.instrument.knobMode = InstrumentInterface::kLinearKnobs;
  bench.plugin.store(kCutoff, 0.5f);
  // Alt flips the instrument's linear mode to circular, so a press at the left edge jumps to about
  // 0.2.
  press(at(0, 20), kLButton | kAlt);  // circular now: jumps to the pointer
  release(at(0, 20), kLButton | kAlt);
  EXPECT_NEAR(bench.plugin.value(kCutoff), 0.2, 1e-3);
  bench.instrument.knobMode = InstrumentInterface::kCircularKnobs;
  // Here Alt flips circular to linear: from the 0.2 left by the press, 32 pixels up add 32/128 for
  // 0.45.
  bench.drag(at(0, 20), at(0, -12), kLButton | kAlt);  // linear now: 32 pixels up
  EXPECT_NEAR(bench.plugin.value(kCutoff), 0.45, 1e-3);
  // With circularAllowed false the look stays linear even though knobMode is still circular.
  // setDescriptor hands the changed look to the knob, and 0.5 + 32/128 gives 0.75.
  look.circularAllowed = false;
  k->setDescriptor(&look);
  bench.plugin.store(kCutoff, 0.5f);
  bench.drag(at(0, 20), at(0, -12));
  EXPECT_NEAR(bench.plugin.value(kCutoff), 0.75, 1e-5);
}

TEST_F(Knobs, ClicksStepByOneFrameAndWrapToZero) {
  CBitmap* six = blank(44, 42 * 6);
  // Six frames of 44 by 42 pixels, so each click step is 1/6.
  KnobDescriptor stepped(six, 44, 42, 6, false);
  stepped.clickSteps = true;
  auto* k = bench.add(new AKnob(&stepped, &bench.instrument, kCutoff, -1, true), 300, 300);
  struct Case {
    float start;
    float after;
  };
  // The third case starts above 5/6. One more step would pass 1, so the value wraps to 0.
  for (const Case c : {Case{0.0f, 1.0f / 6}, Case{0.5f, 0.5f + 1.0f / 6}, Case{5.0f / 6 + 0.01f, 0.0f}}) {
    bench.plugin.store(kCutoff, c.start);
    bench.click(310, 310);
    EXPECT_NEAR(bench.plugin.value(kCutoff), c.after, 1e-5) << c.start;
  }
  // A drag is no click: no step on top of it.
  bench.plugin.store(kCutoff, 0.0f);
  // Moving 8 pixels makes this a drag: the value is the linear 8/128 with no 1/6 step added.
  bench.drag(CPoint(310, 310), CPoint(310, 302));
  EXPECT_NEAR(bench.plugin.value(kCutoff), 8.0f / 128, 1e-5);
  delete k;
  // The strip is released only after the knob that refers to it is deleted.
  six->forget();
}

TEST_F(Knobs, ADoubleClickWithinTheLooksTimeSetsItsValue) {
  look.doubleClickTime = 500;
  look.doubleClickValue = 0.6f;
  look.clickSteps = true;  // a knob with a double click never steps
  knob();
  bench.plugin.store(kCutoff, 0.1f);
  bench.click(210, 210);
  // 499 ms keeps the second click inside the look's 500 ms window. The 501 ms wait below falls
  // outside it, so that lone click leaves 0.1.
  bench.advance(499);
  bench.click(210, 210);
  EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.6f);
  EXPECT_EQ(bench.plugin.callsOf("begin").size(), 3u);  // the double click's own, and one per press
  EXPECT_EQ(bench.plugin.callsOf("end").size(), 3u);
  bench.plugin.store(kCutoff, 0.1f);
  bench.advance(501);
  bench.click(210, 210);
  EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.1f);
}

// After a drag to 1 with springBack set, each idle() moves the value linearly toward 0.5 over 200
// ms: 0.75 at 100 ms, and 0.5 from 200 ms on.
TEST_F(Knobs, SpringBackRampsToTheMiddleOver200Milliseconds) {
  look.springBack = true;
  AKnob* k = knob();
  bench.plugin.store(kCutoff, 0.0f);
  bench.drag(at(20, 20), at(20, 20 - 128));
  ASSERT_FLOAT_EQ(bench.plugin.value(kCutoff), 1.0f);
  // Clears the call log so the begin check below sees only what the ramp itself sent.
  bench.plugin.forgetCalls();
  struct Step {
    int ms;
    float value;
  };
  // ms values are added to the bench clock one after another, so the steps fall at 0, 100, 200 and
  // 201 ms after the release.
  for (const Step s : {Step{0, 1.0f}, Step{100, 0.75f}, Step{100, 0.5f}, Step{1, 0.5f}}) {
    bench.advance(s.ms);
    bench.idle();
    EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), s.value) << s.ms;
  }
  EXPECT_FALSE(k->isSpringingBack());
  EXPECT_TRUE(bench.plugin.callsOf("begin").empty());  // the ramp is no gesture
  // A press stops a ramp under way.
  bench.drag(at(20, 20), at(20, 20 - 64));  // 0.5 -> 1
  bench.advance(50);
  bench.idle();
  EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.875f);
  // The press freezes the ramp at 0.875. A further 300 ms of idling changes nothing while the
  // button is held.
  press(at(20, 20));
  bench.advance(300);
  bench.idle();
  EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.875f);
  EXPECT_FALSE(k->isSpringingBack());
  release(at(20, 20));
}

TEST_F(Knobs, ThePointerRestingMoreThanASecondShowsTheValuePopup) {
  AKnob* k = knob();
  bench.hover(210, 210);
  // At exactly 1000 ms no popup shows. One more millisecond shows it, so the rest must last longer
  // than a second.
  bench.advance(1000);
  bench.idle();
  EXPECT_EQ(bench.root->getPopup(), nullptr);
  bench.advance(1);
  bench.idle();
  ASSERT_EQ(bench.root->getPopup(), k->valuePopup());
  // Beside the knob, to its right and below it (the knob lies left and high).
  EXPECT_EQ(k->valuePopup()->getX(), kKnobX + 42);
  EXPECT_EQ(k->valuePopup()->getY(), kKnobY + 41);
  // Hovering away hides the popup at once, without waiting for an idle.
  bench.hover(600, 600);  // leaving hides it
  EXPECT_EQ(bench.root->getPopup(), nullptr);
  // With hover popups off nothing shows.
  bench.instrument.hoverPopups = false;
  bench.hover(210, 210);
  bench.advance(5000);
  bench.idle();
  EXPECT_EQ(bench.root->getPopup(), nullptr);
}

TEST_F(Knobs, APopupNearTheRightAndBottomGoesLeftAndAbove) {
  // A knob placed near the bench's right and bottom edges.
  auto* k = bench.add(new AKnob(&look, &bench.instrument, kCutoff, -1, true), 700, 500);
  // A press shows the popup straight away, with no hover delay. The expectations put it 192 pixels
  // left of the knob and 30 pixels above it.
  press(CPoint(710, 510));
  ASSERT_EQ(bench.root->getPopup(), k->valuePopup());
  EXPECT_EQ(k->valuePopup()->getX(), 700 - 192);
  EXPECT_EQ(k->valuePopup()->getY(), 500 - 30);
  bench.up(710, 510);
  EXPECT_EQ(bench.root->getPopup(), nullptr);
}

TEST_F(Knobs, ALearnClickOpensTheLearnWindowAndEditsNothing) {
  look.clickSteps = true;
  // Only kCutoff is listed as learnable, yet the shift click still opens the learn window for the
  // secondary id 27.
  bench.plugin.learnable = {kCutoff};
  bench.plugin.store(kCutoff, 0.3f);
  AKnob* k = knob(kEmphasis);
  // In learn mode each click only opens the learn window and starts learning. A plain click goes
  // to kCutoff and a shift click to the secondary parameter.
  bench.instrument.learning = true;
  bench.click(210, 210);
  bench.click(210, 210, kLButton | kShift);
  EXPECT_EQ(bench.instrument.learnCalls,
            (std::vector<std::string>{"window 26", "start 26", "window 27", "start 27"}));
  EXPECT_FLOAT_EQ(bench.plugin.value(kCutoff), 0.3f);
  // No edit began, so none ends: the host sees no lone endEdit.
  EXPECT_TRUE(bench.plugin.calls().empty());
  EXPECT_FALSE(k->isDragging());
}

TEST_F(Knobs, ADisabledKnobDeclinesAndTheClickFallsThrough) {
  // The probe sits at (180, 180), so the press at root (210, 210) reaches it at (30, 30), as its
  // "down 30,30 2" event records.
  auto* under = bench.add(new ProbeWidget(0, 0, 100, 100, CColor(1, 2, 3)), kKnobX - 20, kKnobY - 20);
  AKnob* k = knob();
  k->setEnabled(false);
  bench.drag(at(10, 10), at(10, -50));
  EXPECT_TRUE(bench.plugin.calls().empty());
  EXPECT_NE(std::find(under->events.begin(), under->events.end(), "down 30,30 2"), under->events.end());
}

// ---- the coarse-and-fine knob ----

TEST(DoubleKnobFrame, TheFinePartMovesThePointerByAtMostFourPercent) {
  struct Case {
    int count;
    float coarse, fine;
    int frame;
  };
  // The last case gives 2 x 0.25 = 0.5, which rounds up to frame 1.
  const Case cases[] = {
      {65, 0.5f, 1.0f, 35},   // 64 x 0.54 = 34.56
      {65, 0.5f, 0.5f, 32},   {65, 0.5f, 0.0f, 29},  // 64 x 0.46 = 29.44
      {65, 0.0f, 0.0f, 0},    // below the strip: kept at its ends
      {65, 1.0f, 1.0f, 64},   {3, 0.25f, 0.5f, 1},   // a half rounds away from zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(controls::doubleKnobFrame(c.count, c.coarse, c.fine), c.frame) << c.coarse << " " << c.fine;
}

struct DoubleKnobs : Knobs {
  CBitmap* strip65 = blank(48, 46 * 65);
  // A strip of 65 frames, so the middle value 0.5 shows frame 64 x 0.5 = 32.
  KnobDescriptor look65{strip65, 48, 46, 65, false};
  ~DoubleKnobs() override { strip65->forget(); }
};

TEST_F(DoubleKnobs, TheFinePartIsEditedWithShiftOrTheRightButtonAndBothShow) {
  constexpr int kCoarse = 129, kFine = 16;
  bench.plugin.names[kCoarse] = "Coarse Osc2";
  bench.plugin.store(kCoarse, 0.5f);
  bench.plugin.store(kFine, 0.5f);
  auto* k = bench.add(new ADoubleKnob(&look65, &bench.instrument, kCoarse, kFine, true), 100, 100);
  // The knob takes its name from the coarse parameter.
  EXPECT_STREQ(k->getName(), "Coarse Osc2");
  EXPECT_EQ(k->getFrameIndex(), 32);
  // Fine moves at the 128-pixel rate: 0.5 + 64/128 = 1. The frame becomes doubleKnobFrame(65, 0.5,
  // 1), which is 35.
  bench.drag(CPoint(110, 110), CPoint(110, 46), kLButton | kShift);  // 64 pixels up, range 128
  EXPECT_FLOAT_EQ(bench.plugin.value(kFine), 1.0f);
  EXPECT_FLOAT_EQ(bench.plugin.value(kCoarse), 0.5f);
  EXPECT_EQ(k->getFrameIndex(), 35);
  // Already at 1, the fine value stays clamped after another 32 pixels up.
  bench.drag(CPoint(110, 110), CPoint(110, 78), kRButton | kShift);  // fine again, 32 up
  EXPECT_FLOAT_EQ(bench.plugin.value(kFine), 1.0f);
  // Without modifiers the coarse part moves: 0.5 - 32/128 = 0.25.
  bench.drag(CPoint(110, 110), CPoint(110, 142));  // coarse, 32 down
  EXPECT_FLOAT_EQ(bench.plugin.value(kCoarse), 0.25f);
  EXPECT_EQ(bench.plugin.callsOf("begin"),
            (std::vector<std::string>{"begin 16", "begin 16", "begin 129"}));
  EXPECT_EQ(bench.plugin.callsOf("end"), (std::vector<std::string>{"end 16", "end 16", "end 129"}));
  // A change from the host makes its part the active one.
  bench.plugin.setParameter(kFine, 0.0f);
  EXPECT_EQ(k->getActivePart(), ADoubleKnob::kFinePart);
  EXPECT_EQ(k->getFrameIndex(), controls::doubleKnobFrame(65, 0.25f, 0.0f));
}

TEST_F(DoubleKnobs, AWrappingLookQuantisesAndADoubleClickSetsBothParts) {
  look65.wrapAllowed = true;
  look65.doubleClickTime = 400;
  look65.doubleClickValue = 0.5f;
  constexpr int kCoarse = 129, kFine = 16;
  bench.plugin.store(kCoarse, 0.0f);
  bench.add(new ADoubleKnob(&look65, &bench.instrument, kCoarse, kFine, true), 100, 100);
  // A wrapping look snaps coarse to steps of 1/64: 11/128 = 0.0859, which is 5.5 steps, lands on
  // 5/64.
  bench.drag(CPoint(110, 110), CPoint(110, 99));  // 11 / 128 = 0.0859 -> 5 / 64
  EXPECT_FLOAT_EQ(bench.plugin.value(kCoarse), 5.0f / 64);
  bench.plugin.store(kFine, 0.9f);
  // The 1000 ms gap keeps the drag's press out of the pair. Only the two clicks 100 ms apart,
  // within the look's 400 ms, count as a double click, and it sets both parts to 0.5.
  bench.advance(1000);
  bench.click(110, 110);
  bench.advance(100);
  bench.click(110, 110);
  EXPECT_FLOAT_EQ(bench.plugin.value(kCoarse), 0.5f);
  EXPECT_FLOAT_EQ(bench.plugin.value(kFine), 0.5f);
}

// ---- sliders ----

TEST(SliderPosition, StopsAndContinuousTravel) {
  struct Case {
    int steps, travel;
    float value;
    int position;
  };
  // The position counts from the top: value 1 gives 0 and value 0 gives the full travel. With 5
  // stops, 0.5 gives 18 (18.5 truncated) and 0.79 gives 9, as 0.75 would: (1 - 0.75) x 37 = 9.25.
  // Steps of 0 and -1 give continuous travel, so 0.25 gives 75 of 100.
  const Case cases[] = {
      {5, 37, 1.0f, 0}, {5, 37, 0.0f, 37}, {5, 37, 0.5f, 18}, {5, 37, 0.79f, 9},
      {0, 100, 0.25f, 75}, {0, 100, 1.0f, 0}, {-1, 100, 0.0f, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(controls::sliderPosition(c.steps, c.travel, c.value), c.position) << c.steps << " " << c.value;
}

struct Sliders : ::testing::Test {
  WidgetBench bench;
  // A 16 by 8 handle image shared by every slider in a test. The destructor releases it after the
  // sliders are gone.
  CBitmap* handle = blank(16, 8);
  ~Sliders() override { handle->forget(); }
  static constexpr int kArpMode = 105;
};

TEST_F(Sliders, DragsMoveTheValueFromWhereItWas) {
  struct Case {
    const char* name;
    int steps;
    bool horizontal;
    long buttons;
    CPoint to;  // from (110, 120)
    float start, value;
  };
  // Continuous sliders cover the range in 128 pixels, or in 2000 with the right button: 500 up
  // from 0 gives 0.25. Horizontal ones measure 64 pixels to the right as 0.5. Stepped ones reach 1
  // in 47 pixels and ignore shift.
  const Case cases[] = {
      {"up 64 of 128", 0, false, kLButton, CPoint(110, 56), 0.0f, 0.5f},
      {"down 32", 0, false, kLButton, CPoint(110, 152), 0.5f, 0.25f},
      {"fine up 500 of 2000", 0, false, kRButton, CPoint(110, -380), 0.0f, 0.25f},
      {"right 64", 0, true, kLButton, CPoint(174, 120), 0.0f, 0.5f},
      {"stepped: its height (47) is the range", 5, false, kLButton, CPoint(110, 120 - 47), 0.0f, 1.0f},
      {"stepped ignores shift", 5, false, kLButton | kShift, CPoint(110, 120 - 47), 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // The look is built per case because steps and orientation differ. It must outlive the slider,
    // which is deleted before the iteration ends.
    SliderDescriptor look(nullptr, handle, 20, 47, 16, 8, 4, 1, 37, c.steps);
    look.horizontal = c.horizontal;
    bench.plugin.store(kArpMode, c.start);
    auto* slider = bench.add(new ASlider(&look, &bench.instrument, kArpMode, true), 100, 100);
    // Clears the log after construction, so the first and last calls are the drag's own begin and
    // end.
    bench.plugin.forgetCalls();
    bench.drag(CPoint(110, 120), c.to, c.buttons);
    EXPECT_NEAR(bench.plugin.value(kArpMode), c.value, 1e-5) << c.name;
    const auto calls = bench.plugin.calls();
    EXPECT_EQ(calls.front(), "begin 105") << c.name;
    EXPECT_EQ(calls.back(), "end 105") << c.name;
    // The handle must sit where sliderPosition puts the final value on a travel of 37.
    EXPECT_EQ(slider->getHandlePosition(), controls::sliderPosition(c.steps, 37, bench.plugin.value(kArpMode)));
    delete slider;
  }
}

TEST_F(Sliders, AClickStepsTowardsTheClickAndWrapsAtTheEnds) {
  SliderDescriptor look(nullptr, handle, 20, 47, 16, 8, 4, 1, 37, 5);
  look.clickSteps = true;
  auto* slider = bench.add(new ASlider(&look, &bench.instrument, kArpMode, true), 100, 100);
  struct Case {
    float start;
    int y;  // slider coordinates
    float value;
  };
  // Value 0.5 puts the handle at 18: a click above it steps up, below it down.
  const Case cases[] = {{0.5f, 5, 0.7f}, {0.5f, 30, 0.3f}, {0.9f, 0, 0.0f}, {0.1f, 40, 1.0f}};
  for (const Case& c : cases) {
    bench.plugin.store(kArpMode, c.start);
    // refresh() moves the handle to the stored value, so the click is judged against the new
    // position.
    slider->refresh();
    bench.click(110, 100 + c.y);
    EXPECT_NEAR(bench.plugin.value(kArpMode), c.value, 1e-5) << c.start << " at " << c.y;
  }
}

TEST_F(Sliders, APopupNeedsAParameterName) {
  SliderDescriptor look(nullptr, handle, 20, 47, 16, 8, 4, 1, 37, 0);
  auto* named = bench.add(new ASlider(&look, &bench.instrument, kArpMode, true), 100, 100);
  // Parameter 106 gets an empty name, so showValuePopup on its slider shows nothing.
  bench.plugin.names[106] = "";
  auto* nameless = bench.add(new ASlider(&look, &bench.instrument, 106, true), 200, 100);
  nameless->showValuePopup();
  EXPECT_EQ(bench.root->getPopup(), nullptr);
  named->showValuePopup();
  EXPECT_EQ(bench.root->getPopup(), static_cast<AWindow*>(named->valuePopup()));
}

}  // namespace
