// The editor's tables: the rows the panels rely on by index, and the looks
// agreeing with the pictures they name.

#include <gtest/gtest.h>

#include <map>

#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ResourceIds.h"

namespace tables = lumo::editor::tables;

namespace {

// Each listed index is spot-checked against the strip, frame size and frame count that the panels
// rely on. The flag loops that follow check every row of the knob and switch tables.
TEST(LookTables, RowsTheIndicesOfThePanelsRelyOn) {
  struct KnobRow {
    int index, strip, w, h, frames;
  };
  for (const KnobRow r : {KnobRow{0, 2001, 44, 39, 64}, KnobRow{5, 2008, 45, 40, 7}, KnobRow{26, 2040, 45, 42, 64},
                          KnobRow{27, 3001, 42, 41, 64}, KnobRow{53, 3041, 42, 41, 64}, KnobRow{61, 3059, 49, 43, 7},
                          KnobRow{66, 3072, 24, 22, 64}, KnobRow{71, 3046, 34, 32, 64}, KnobRow{74, 300, 26, 26, 64},
                          KnobRow{77, 3052, 24, 23, 64}, KnobRow{81, 5301, 17, 15, 64}}) {
    const auto& k = tables::kKnobLooks[static_cast<std::size_t>(r.index)];
    EXPECT_EQ(k.strip, r.strip) << r.index;
    EXPECT_EQ(k.frameWidth, r.w) << r.index;
    EXPECT_EQ(k.frameHeight, r.h) << r.index;
    EXPECT_EQ(k.frames, r.frames) << r.index;
  }
  // Flags as the table build sets them.
  for (std::size_t i = 0; i < tables::kKnobLooks.size(); ++i) {
    const auto& k = tables::kKnobLooks[i];
    const bool wraps = i == 3 || i == 4 || i == 5 || i == 8 || i == 9 || i == 10;
    const bool doubleClick = i == 0 || i == 6 || i == 7 || (i >= 11 && i <= 15) || i == 25 || i == 28 || i == 33 ||
                             i == 34 || (i >= 38 && i <= 42) || i == 52;
    const bool sixTenths = (i >= 11 && i <= 15) || i == 25 || (i >= 38 && i <= 42) || i == 52;
    EXPECT_EQ(k.wrapAllowed, wraps) << i;
    EXPECT_EQ(k.doubleClickTime, doubleClick ? 500 : 0) << i;
    // The value is 0.6 only on the sixTenths rows and 0.5 on all others, including rows without a
    // double-click time.
    EXPECT_FLOAT_EQ(k.doubleClickValue, sixTenths ? 0.6f : 0.5f) << i;
    // Every knob row allows circular movement except 72 and 73.
    EXPECT_EQ(k.circularAllowed, i != 72 && i != 73) << i;
    EXPECT_EQ(k.transparent, i == 74) << i;
  }
  struct SwitchRow {
    int index, strip, w, h, positions;
  };
  for (const SwitchRow r : {SwitchRow{0, 2003, 38, 18, 2}, SwitchRow{17, 2122, 26, 24, 2}, SwitchRow{22, 3019, 38, 20, 3},
                            SwitchRow{34, 3025, 28, 29, 2}, SwitchRow{39, 3068, 14, 41, 3}, SwitchRow{51, 9000, 106, 93, 2},
                            SwitchRow{57, 8005, 20, 20, 2}, SwitchRow{59, 5002, 18, 15, 2}, SwitchRow{66, 5304, 15, 11, 2},
                            SwitchRow{70, 5303, 13, 13, 2}}) {
    const auto& s = tables::kSwitchLooks[static_cast<std::size_t>(r.index)];
    EXPECT_EQ(s.strip, r.strip) << r.index;
    EXPECT_EQ(s.frameWidth, r.w) << r.index;
    EXPECT_EQ(s.frameHeight, r.h) << r.index;
    EXPECT_EQ(s.positions, r.positions) << r.index;
  }
  for (std::size_t i = 0; i < tables::kSwitchLooks.size(); ++i) {
    EXPECT_EQ(tables::kSwitchLooks[i].reversed, i == 16 || i == 33) << i;
    EXPECT_EQ(tables::kSwitchLooks[i].clickMode, i == 39 ? 1 : 0) << i;
    EXPECT_EQ(tables::kSwitchLooks[i].loadedTransparent, i >= 52 && i <= 57) << i;
  }
}

// Each strip maps to its frame width and total picture height. The first look to name a strip
// fixes those values, and any later look must match. For example, knob row 0 gives strip 2001 a
// size of (44, 39 * 64 = 2496).
TEST(LookTables, ALookThatSharesAPictureAgreesOnItsGeometry) {
  std::map<int, std::pair<int, int>> sizes;  // strip -> frame size
  auto agree = [&sizes](int strip, int w, int h) {
    const auto [it, inserted] = sizes.emplace(strip, std::make_pair(w, h));
    EXPECT_TRUE(inserted || it->second == std::make_pair(w, h)) << strip;
  };
  for (const auto& k : tables::kKnobLooks) agree(k.strip, k.frameWidth, k.frameHeight * k.frames);
  for (const auto& s : tables::kSwitchLooks) agree(s.strip, s.frameWidth, s.frameHeight * s.positions);
  for (const auto& b : tables::kButtonLooks) {
    // A button picture holds two frames stacked, so its height counts twice. Only images that
    // exist as bitmap resources are compared.
    if (tables::hasBitmapResource(b.image)) agree(b.image, b.width, b.height * 2);
  }
}

TEST(PanelLayouts, ThePanelsAreBuiltFromTheRowsTheyExpect) {
  EXPECT_EQ(tables::kClosedPanel.back().widget, tables::Widget::PageFlip);
  int knobs = 0, switches = 0;
  for (const auto& p : tables::kClosedPanel) {
    // The bools add as 0 or 1, and a DoubleKnob counts as a knob.
    knobs += p.widget == tables::Widget::Knob || p.widget == tables::Widget::DoubleKnob;
    switches += p.widget == tables::Widget::Switch;
  }
  EXPECT_EQ(knobs, 27);
  EXPECT_EQ(switches, 17);
  // The matrix: routing 5 (column 2, row 1).
  const auto source = tables::matrixSource(5), destination = tables::matrixDestination(5);
  EXPECT_EQ(source.parameter, 179);
  EXPECT_EQ(destination.parameter, 178);
  EXPECT_EQ(source.x, 689);
  EXPECT_EQ(destination.x, 772);
  EXPECT_EQ(source.y, 57);
  EXPECT_EQ(tables::kOpenKnobs[27 + 5].parameter, 41);
  // Track 3's settings.
  EXPECT_EQ(tables::trackQuantise(2).parameter, 218);
  EXPECT_EQ(tables::trackLoop(2).look, 61);
  EXPECT_EQ(tables::trackAmount(3).parameter, 234);
  EXPECT_EQ(tables::trackSpeed(1).parameter, 207);
}

TEST(ResourceIds, HighNumbersNameTheirLowSixteenBitsAndTheAbsentOnesAreAbsent) {
  // Only the low sixteen bits are kept: 99000 - 65536 = 33464 and 99102 - 65536 = 33566.
  EXPECT_EQ(tables::resourceOf(99000), 33464);
  EXPECT_EQ(tables::resourceOf(99102), 33566);
  EXPECT_TRUE(tables::hasBitmapResource(tables::resourceOf(99005)));
  EXPECT_FALSE(tables::hasBitmapResource(tables::resourceOf(99006)));
  EXPECT_FALSE(tables::hasBitmapResource(4500));
  EXPECT_TRUE(tables::hasBitmapResource(4717));
  EXPECT_FALSE(tables::hasBitmapResource(4518));
}

}  // namespace
