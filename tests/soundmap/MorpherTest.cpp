// The morpher through its own interface, the morph pad: snapshots stored in
// its four places, then presses, drags and releases as the user makes them.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "soundmap/MorpherComponent.h"
#include "tests/soundmap/FakeMorphSupport.h"
#include "tests/soundmap/SyntheticMouse.h"
#include "tests/support/StartedGuiToolkit.h"
#include "tests/support/TestDisplay.h"

namespace lumo::soundmap {
namespace {

// These indices are also bit positions in the arrows' slot mask, so west and east together give (1
// << 3) | (1 << 1), which is 10.
constexpr int kNorth = 0, kEast = 1, kSouth = 2, kWest = 3;
// The trace test divides its points by 512, so the pad is 512 by 512 and this point is its middle.
const juce::Point<float> kCentre(256, 256);

class MorpherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.running()) << display.error(); }

  // The browser stores a snapshot right after loading its preset.
  void store(int slot, std::vector<float> values, int category = 0) {
    // Giving each slot its own preset number, 100 to 103, keeps the four snapshots apart.
    entries[slot].presetId = 100 + slot;
    entries[slot].category = category;
    setEntryText(entries[slot].name, "Snap" + std::to_string(slot));
    // The current sound is set before setSnapshot, because the tests take a snapshot to be the
    // sound playing when it is stored.
    support.current = FakeMorphSupport::sound(std::move(values));
    pad.setSnapshot(&entries[slot], slot);
  }
  float live(int p) const { return FakeMorphSupport::value(support.current, p); }

  lumo::testing::TestDisplay display;
  lumo::testing::StartedGuiToolkit gui;
  FakeMorphSupport support;
  PresetMapEntry entries[kMorphSlots];
  // Members are built in declaration order, so the pad is given a support that already exists, and
  // it is destroyed before that support.
  CMorpherComponent pad{support};
};

struct MorphCase {
  const char* name;
  std::vector<std::pair<int, std::vector<float>>> slots;
  juce::Point<float> press;
  std::vector<float> expected;  // parameters 0-3 of the live program
};

TEST_F(MorpherTest, APressBlendsTheSnapshotsIntoTheLiveProgram) {
  const std::vector<MorphCase> cases = {
      // Equidistant: the mean, the lower slot's switch, the stepped mean rounded.
      {"equidistant north and south", {{kNorth, {1, 5, 2, 10}}, {kSouth, {3, 7, 3, 20}}}, kCentre, {2, 5, 3, 15}},
      {"equidistant, the lower slot's switch", {{kEast, {0, 4, 0, 0}}, {kWest, {1, 9, 1, 1}}}, kCentre, {0.5f, 4, 1, 0.5f}},
      {"a stepped mean of -0.5 becomes 0", {{kNorth, {0, 0, -1, 0}}, {kSouth, {0, 0, 0, 0}}}, kCentre, {0, 0, 0, 0}},
      {"all four around the centre", {{kNorth, {0, 1, 0, 0}}, {kEast, {4, 2, 4, 4}}, {kSouth, {8, 3, 8, 8}}, {kWest, {4, 4, 4, 4}}},
       kCentre, {4, 1, 4, 4}},
      // On a slot: that preset's values, within the weight of 1e6 against the others.
      {"on the east slot", {{kNorth, {1, 5, 2, 10}}, {kEast, {4, 9, 7, 40}}, {kSouth, {3, 7, 3, 20}}}, {480, 256},
       {4, 9, 7, 40}},
      // Nearer the south slot: its switch value wins.
      {"nearer south", {{kNorth, {0, 5, 0, 0}}, {kSouth, {1, 7, 1, 1}}}, {256, 400}, {0.8214f, 7, 1, 0.8214f}},
  };
  for (const MorphCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pad for each case keeps the snapshots of one case out of the next, while all cases
    // share the same support.
    CMorpherComponent fresh(support);
    for (const auto& [slot, values] : c.slots) {
      support.current = FakeMorphSupport::sound(values);
      fresh.setSnapshot(&entries[slot], slot);
    }
    // Every live value starts at -100, so any parameter the press fails to write stands out
    // against the expected blend.
    support.current = FakeMorphSupport::sound({-100, -100, -100, -100});
    SyntheticMouse mouse(fresh);
    mouse.press(c.press);
    EXPECT_FALSE(support.lockedWhileSet)
        << "the support silences the swap itself: a hold here would silence the audio while it waits";
    for (int p = 0; p < FakeMorphSupport::kParameters; ++p)
      EXPECT_NEAR(live(p), c.expected[std::size_t(p)], 1e-3f) << "parameter " << p;
    // Each press is paired with a release before the pad goes out of scope.
    mouse.release(c.press);
  }
}

TEST_F(MorpherTest, DraggingMovesTheLiveParametersOnlyAndContinuously) {
  store(kNorth, {0, 1, 0, 0});
  store(kSouth, {1, 2, 1, 1});
  SyntheticMouse mouse(pad);
  // Between the two snapshot buttons (a press on a button is the button's).
  mouse.press({256, 70});
  // Parameter 3 is read after the press: the drag must leave it there, while parameter 0 follows
  // the pointer.
  const float held = live(3);
  const int programs = support.programsSet;
  std::vector<float> path;
  // The 37 drag points run from y 80 to 440, from near north towards south. North's parameter 0 is
  // 0 and south's is 1, so the path should rise without falling back.
  for (float y = 80; y <= 440; y += 10) {
    mouse.drag({256, y});
    path.push_back(live(0));
    EXPECT_EQ(live(3), held) << "a parameter that is not live keeps its value from the press";
  }
  mouse.release({256, 440});
  EXPECT_EQ(support.programsSet, programs) << "a drag sends parameters, not whole programs";
  ASSERT_FALSE(path.empty());
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_GE(path[i], path[i - 1]) << "step " << i;
  EXPECT_LT(path.front(), 0.15f);
  EXPECT_GT(path.back(), 0.85f);
  // Each parameter the drag changed must be one the support marks live.
  for (const auto& [index, value] : support.liveChanges) EXPECT_TRUE(support.live[index]) << "parameter " << index;
}

TEST_F(MorpherTest, AReleaseLeavesTheTraceUntilTheNextPress) {
  store(kWest, {0, 0, 0, 0});
  store(kEast, {1, 1, 1, 1});
  SyntheticMouse mouse(pad);
  mouse.press({100, 300});
  EXPECT_TRUE(pad.arrows()->isVisible());
  EXPECT_EQ(pad.arrows()->slotMask(), (1 << kWest) | (1 << kEast));
  mouse.drag({400, 300});
  // The trace only appears on release, never during the drag.
  EXPECT_FALSE(pad.isTraceShown());
  mouse.release({400, 300});
  EXPECT_FALSE(pad.arrows()->isVisible());
  ASSERT_TRUE(pad.isTraceShown());
  // The stored points are fractions of the pad's side, for example 100 / 512 = 0.195.
  EXPECT_EQ(pad.pressPoint(), juce::Point<float>(100.0f / 512, 300.0f / 512));
  EXPECT_EQ(pad.lastPoint(), juce::Point<float>(400.0f / 512, 300.0f / 512));
  const juce::Image picture = renderComponent(pad, "morph-pad-trace");
  // The point (330, 300) lies on the straight run from the press at (100, 300) to the release at
  // (400, 300).
  const juce::Colour onTrace = picture.getPixelAt(330, 300);
  EXPECT_GT(onTrace.getGreen(), 200);
  EXPECT_GT(onTrace.getBlue(), 200);
  EXPECT_LT(onTrace.getRed(), 60) << "the trace is cyan";

  // The next press clears the old trace.
  mouse.press({200, 200});
  EXPECT_FALSE(pad.isTraceShown());
  mouse.release({200, 200});
}

TEST_F(MorpherTest, SnapshotPlacesShowTheirPresetAndReportTheirPlace) {
  struct Recorder : juce::ActionListener {
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }
    juce::StringArray messages;
  } recorder;
  pad.addActionListener(&recorder);
  // An empty place shows this caption and hides its button.
  EXPECT_EQ(pad.caption(kNorth).getText(), "<no preset loaded>");
  EXPECT_FALSE(pad.snapshotButton(kNorth).isVisible());
  store(kNorth, {0, 0, 0, 0}, 3);
  store(kEast, {1, 1, 1, 1}, 2);
  // Captions change through the message loop, so the test waits for them instead of reading them
  // at once.
  ASSERT_TRUE(pumpUntil([&] { return pad.caption(kEast).getText() == "Snap1"; }));
  EXPECT_EQ(pad.caption(kNorth).getText(), "Snap0");
  EXPECT_TRUE(pad.snapshotButton(kNorth).isVisible());
  EXPECT_EQ(pad.snapshotButton(kNorth).category(), 3);
  EXPECT_FALSE(pad.snapshotButton(kSouth).isVisible());

  SyntheticMouse mouse(pad);
  mouse.click(pad.snapshotButton(kEast).getBounds().getCentre().toFloat());
  mouse.click(pad.snapshotButton(kNorth).getBounds().getCentre().toFloat());
  ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 2; }));
  // The messages arrive in click order, east then north.
  EXPECT_EQ(recorder.messages.joinIntoString(" "), "FE FN");
  EXPECT_EQ(support.programsSet, 0) << "a snapshot button does not morph";
  renderComponent(pad, "morph-pad");
  // The recorder is a local that dies before the fixture's pad, so it is unregistered first.
  pad.removeActionListener(&recorder);
}

TEST_F(MorpherTest, AnEmptyPadBlendsNothing) {
  // No slot holds a snapshot, so press, drag and release must leave the sound of 7s untouched.
  support.current = FakeMorphSupport::sound({7, 7, 7, 7});
  SyntheticMouse mouse(pad);
  mouse.press(kCentre);
  mouse.drag({300, 300});
  mouse.release({300, 300});
  EXPECT_EQ(support.programsSet, 0);
  EXPECT_TRUE(support.liveChanges.empty());
  EXPECT_EQ(live(0), 7.0f);
}

}  // namespace
}  // namespace lumo::soundmap
