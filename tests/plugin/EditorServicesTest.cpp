// What the editor asks of the plug-in directly: host detection, the motion
// recorder's and the formant grid's data, the MIDI lamp, the editor state
// kept across windows and the library's bank names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "plugin/HostDetection.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PluginFixture.h"

using namespace lumo::plugin;

namespace {

// Each case checks one host row against a vendor and product pair. The Equals row reads only the
// vendor, matches case by case and whole: "vendor a" and "Vendor AB" both fail. The
// EmptyOrStartsWith row reads only the product, so the vendor "Pro" with the product "Other"
// fails.
TEST(HostDetection, RowsCompareTheHostsTexts) {
  const HostMatch exact{HostFamily::OwnAudioUnitWrapper, HostText::Vendor, HostMatchRule::Equals, "Vendor A"};
  const HostMatch prefix{HostFamily::ProductPrefixHost, HostText::Product, HostMatchRule::EmptyOrStartsWith, "Pro"};
  // With no text, the EmptyOrStartsWith row matches only an empty product: "" passes, "Anything"
  // does not.
  const HostMatch emptyOnly{HostFamily::ProductPrefixHost, HostText::Product, HostMatchRule::EmptyOrStartsWith,
                            nullptr};
  struct Case {
    const HostMatch* row;
    const char* vendor;
    const char* product;
    bool matches;
  };
  const Case cases[] = {
      {&exact, "Vendor A", "", true},         {&exact, "vendor a", "", false},
      {&exact, "Vendor AB", "", false},       {&exact, "", "Vendor A", false},
      {&prefix, "", "", true},                {&prefix, "x", "Pro", true},
      {&prefix, "x", "Producer 9", true},     {&prefix, "x", "pro", false},
      {&prefix, "Pro", "Other", false},       {&emptyOnly, "x", "", true},
      {&emptyOnly, "x", "Anything", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesHost(*c.row, c.vendor, c.product), c.matches) << c.vendor << " / " << c.product;
  // Our own wrapper is known by its vendor text.
  bool ownWrapperKnown = false;
  // Every row of the wrapper's family overwrites the flag, so the last such row in kHostMatches
  // decides the result.
  for (std::size_t i = 0; i < kHostMatchCount; ++i)
    if (kHostMatches[i].family == HostFamily::OwnAudioUnitWrapper)
      ownWrapperKnown = matchesHost(kHostMatches[i], "CorvaneAudioUnit", "x");
  EXPECT_TRUE(ownWrapperKnown);
}

class EditorServices : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    // The bank is written into the test data folder before the instance is made; hasBankNamed
    // later finds it only under its exact name.
    lumo::testing::LibraryTree(data).addBank(0, "Mine");
    plugin = make();
    ASSERT_NE(plugin, nullptr);
  }
  std::unique_ptr<LumoBrakV> plugin;
};

TEST_F(EditorServices, HostFamiliesAndTheEditorsState) {
  ILumoBrakVServices& services = plugin->editorServices();
  // Our fake host names neither vendor nor product.
  EXPECT_TRUE(services.isHostOfFamily(HostFamily::ProductPrefixHost));
  for (HostFamily family : {HostFamily::LinearKnobVendor, HostFamily::OtherFormatHost, HostFamily::FrameKeepingHost,
                            HostFamily::OwnAudioUnitWrapper})
    EXPECT_FALSE(services.isHostOfFamily(family)) << int(family);
  EXPECT_FALSE(services.hostNeedsExtraHeight());
  EXPECT_EQ(services.minusOneQuery153(), -1);
  EXPECT_FALSE(services.falseQuery156());

  EXPECT_EQ(services.getPanelPage(), 0);
  services.setPanelPage(1);
  EXPECT_EQ(services.getPanelPage(), 1);
  // Both start at -1, so the check shows that getViewPosition writes x and y even when the
  // position was never set.
  int32_t x = -1, y = -1;
  services.getViewPosition(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The host's call carries x in its index (120) and y in its value (45), and returns 1.
  EXPECT_EQ(plugin->dispatcher(effSetViewPosition, 120, 45, nullptr, 0.0f), 1) << "the host's request";
  services.getViewPosition(x, y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 45);

  EXPECT_TRUE(services.hasBankNamed("Mine"));
  EXPECT_FALSE(services.hasBankNamed("mine"));
  // A null name finds no bank rather than matching.
  EXPECT_FALSE(services.hasBankNamed(nullptr));
}

TEST_F(EditorServices, MotionAndFormantDataComeFromTheProgram) {
  ILumoBrakVServices& services = plugin->editorServices();
  EXPECT_EQ(services.getMotionCurveLength(), 384);
  // Copies of the program's curves, never the record's own memory.
  for (int track : {1, 3}) {
    // Track 1 is filled with 0.25 and track 3 with 0.5, so each track holds a value of its own.
    const std::vector<float> points(384, 0.125f * float(track + 1));
    services.storeMotionCurve(track, points.data());
  }
  // Asked indices 7 and -1 both read track 3's points, while 0 and 1 read their own tracks.
  for (const auto& [asked, track] : {std::pair{7, 3}, std::pair{1, 1}, std::pair{-1, 3}, std::pair{0, 0}}) {
    const float* copy = services.getMotionCurveData(asked);
    ASSERT_NE(copy, nullptr);
    // The returned pointer differs from the record's points but holds the same values.
    EXPECT_NE(copy, plugin->currentRecord()->curves[track].points);
    for (int i = 0; i < 384; ++i)
      ASSERT_EQ(copy[i], plugin->currentRecord()->curves[track].points[i]) << "asked " << asked << ", point " << i;
  }
  // The editor's points are held to the range it draws, -1..1, as a chunk's are.
  const std::vector<float> wild = {5.0f, -7.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity()};
  // Only the first five points are wild; the remaining 379 stay 0.
  std::vector<float> points(384, 0.0f);
  std::copy(wild.begin(), wild.end(), points.begin());
  services.storeMotionCurve(2, points.data());
  // Traced: 5 becomes 1 and -7 becomes -1, while NaN and infinity both become 0 rather than a
  // bound.
  const float held[] = {1.0f, -1.0f, 0.5f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plugin->currentRecord()->curves[2].points[i], held[i]) << "point " << i;
  plugin->setParameter(COURBE4_QUANT, 3.0f);  // the third choice: 8 steps
  EXPECT_EQ(services.getMotionQuantize(-1), 8);
  // After the set, the call with -1 returns 8 and the call with 0 returns 0.
  EXPECT_EQ(services.getMotionQuantize(0), 0);
  EXPECT_EQ(services.getMotionRecordState(0), 0);
  // Before this call track 0 reports 0; after it, track 0 reports 1.
  services.armFirstEmptyMotionTrack();
  EXPECT_EQ(services.getMotionRecordState(0), 1) << "armed";
  const float* history = services.getMotionPlayHistory(2);
  // Each voice's first value sits at a stride of 10 in track 2's history; all 32 voices are idle
  // here, so each reads 0.
  for (int voice = 0; voice < 32; ++voice) EXPECT_EQ(history[voice * 10], 0.0f) << "idle voice " << voice;

  // The plug-in owns the markers: start markers of the tracks, then their stop markers.
  const float* markers = services.getMotionMarkers();
  ASSERT_NE(markers, nullptr);
  // The same pointer comes back on each call, so a later parameter change shows through it.
  EXPECT_EQ(services.getMotionMarkers(), markers);
  plugin->setParameter(COURBE2_STOP, 0.25f);
  EXPECT_FLOAT_EQ(services.getMotionMarkers()[5], 0.25f);

  float fx = 0.0f, fy = 0.0f;
  plugin->setParameter(FORMANT_A_X, 0.25f);
  // The read returns whether the point moved since the last read and writes it to fx and fy.
  EXPECT_TRUE(services.getFormantPoint(0, fx, fy)) << "the first read counts as a change";
  EXPECT_EQ(fx, 0.25f);
  EXPECT_FALSE(services.getFormantPoint(0, fx, fy)) << "unchanged since the last read";
  plugin->setParameter(FORMANT_A_X, 1.5f);
  EXPECT_TRUE(services.getFormantPoint(0, fx, fy));
  // The set value 1.5 is held to the grid's edge, 1.
  EXPECT_EQ(fx, 1.0f) << "within the grid";
  plugin->setParameter(FORMANT_LISTENER_X, 1.0f);
  plugin->setParameter(FORMANT_LISTENER_Y, 0.5f);
  EXPECT_TRUE(services.getFormantPoint(9, fx, fy)) << "5 and above: the cursor";
  EXPECT_EQ(fx, 1.0f);
  float radius = 0.0f;
  EXPECT_TRUE(services.getFormantCursorRadius(radius));
  EXPECT_FLOAT_EQ(radius, 0.5f);
}

TEST_F(EditorServices, TheMidiLampAndTheVoiceGates) {
  ILumoBrakVServices& services = plugin->editorServices();
  // The read clears the lamp: 0 before any MIDI, 1 after one note-on, then 0 again.
  EXPECT_EQ(services.takeMidiActivity(), 0);
  lumo::testing::MidiEventList events;
  events.add(0, 0x90, 60, 100);
  plugin->processEvents(events.get());
  EXPECT_EQ(services.takeMidiActivity(), 1);
  EXPECT_EQ(services.takeMidiActivity(), 0) << "taken";
  std::vector<float> left(512), right(512);
  float* outs[2] = {left.data(), right.data()};
  // One block is rendered so that the note's voice opens its gate; exactly one of the 32 gates is
  // open.
  plugin->processReplacing(nullptr, outs, 512);
  int open = 0;
  for (int voice = 0; voice < 32; ++voice) open += services.getVoiceGate(voice) != 0 ? 1 : 0;
  EXPECT_EQ(open, 1) << "the note's voice";
  // The block had no inputs, so no external overload is reported.
  EXPECT_FALSE(services.takeExternalInputOverload());
}

}  // namespace
