// The open page on the real plug-in, opened headless: every control at its
// table place, in table order and bound to its parameter; the modulation
// matrix following its switch; operating a section's control asking for
// the section; track selection; the curve editor window opened from the
// small view and from the editor's notices; record states passed on.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "editor/curves/AutomationBigCurveEdit.h"
#include "editor/curves/AutomationCurveEditWindow.h"
#include "editor/curves/AutomationSmallCurveView.h"
#include "editor/panels/LumoBrakVOpenControlPanel.h"
#include "editor/tables/ChoiceTables.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/PopupLayouts.h"
#include "tests/editor/support/EditorFixture.h"
#include "widgets/AChoice.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/ADragableFormantGrid.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"

namespace lumo::editor::test {
namespace {

using tables::Placement;
using tables::Widget;

// Counts the values each id delivers to the editor's widgets.
struct Notices : AParameterReceptor {
  // Each id maps to the values delivered to it, in arrival order; an id that was never delivered
  // has no entry at all.
  std::map<int, std::vector<float>> heard;
  void parameterChanged(int id, float value) override { heard[id].push_back(value); }
  // Checks for the key before calling at(), so an id that was never heard counts 0 instead of
  // throwing.
  int count(int id) const { return heard.count(id) != 0 ? static_cast<int>(heard.at(id).size()) : 0; }
};

class OpenPanelTest : public EditorTest {
 protected:
  // The page is set before openEditor so that the editor is built showing page 1. The render then
  // gives the page its first draw before any test clicks on it.
  void openOnOpenPage() {
    plugin->editorServices().setPanelPage(1);
    openEditor();
    render();
  }
  LumoBrakVOpenControlPanel* page() const { return mainPanel()->openPanel(); }
  // Searches the open page's children one by one and gives the child's position, or -1 when the
  // component is not a direct child of the page.
  int indexOf(const AComponent* c) const {
    const auto& all = page()->children();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == c) return static_cast<int>(i);
    return -1;
  }
  // Registers the same Notices object for every id, so a single map collects what all of them
  // receive.
  void listen(Notices& notices, std::initializer_list<int> ids) {
    for (int id : ids) gui()->registerReceptor(id, &notices);
  }
};

// The size a row's control takes: its bounds, else its look's frame.
CRect expectedBounds(const Placement& row) {
  // A row with zero width takes its size from its look's frame. Example: a width of 0 on a knob
  // with look 2 uses kKnobLooks[2].frameWidth by frameHeight, while a row at (10, 5) with width 30
  // and height 20 gives CRect(10, 5, 40, 25).
  int w = row.width;
  int h = row.height;
  if (w == 0) {
    switch (row.widget) {
      case Widget::Knob:
      case Widget::DoubleKnob:
        w = tables::kKnobLooks[static_cast<std::size_t>(row.look)].frameWidth;
        h = tables::kKnobLooks[static_cast<std::size_t>(row.look)].frameHeight;
        break;
      case Widget::Switch:
      case Widget::Lamp:
        w = tables::kSwitchLooks[static_cast<std::size_t>(row.look)].frameWidth;
        h = tables::kSwitchLooks[static_cast<std::size_t>(row.look)].frameHeight;
        break;
      case Widget::Slider:
        w = tables::kSliderLook.width;
        h = tables::kSliderLook.height;
        break;
      // Any other widget with zero width keeps the row's width and height unchanged.
      default: break;
    }
  }
  // CRect takes right and bottom edges, not sizes, so the width and height are added to x and y.
  return CRect(row.x, row.y, row.x + w, row.y + h);
}

// The parameter a control is bound to, -1 for none.
int boundParameter(const AComponent* c) {
  // Each cast is tried in turn. A control that matches none of them reports -1, so the caller
  // compares bindings only for rows that name a parameter.
  if (auto* k = dynamic_cast<const AKnob*>(c)) return k->getPrimaryParameter();
  if (auto* s = dynamic_cast<const ASwitch*>(c)) return s->getParameter();
  if (auto* s = dynamic_cast<const ASlider*>(c)) return s->getParameter();
  if (auto* ch = dynamic_cast<const AChoice*>(c)) return ch->getParameter();
  return -1;
}

TEST_F(OpenPanelTest, EveryControlStandsAtItsPlaceInTableOrderBoundToItsParameter) {
  openOnOpenPage();
  LumoBrakVOpenControlPanel* open = page();
  struct Row {
    const AComponent* control;
    Placement place;
  };
  // Rows are added in the order the page is expected to hold its children. The counts are 1 grid,
  // 49 knobs, 24 switches, 1 lamp, 3 sliders, 8 source and destination pairs, the flip button, the
  // curve view and six groups of 4 track controls.
  std::vector<Row> rows;
  rows.push_back({open->formantGrid(), tables::kOpenFormantGrid});
  for (std::size_t i = 0; i < 49; ++i) rows.push_back({open->knobs()[i], tables::kOpenKnobs[i]});
  for (std::size_t i = 0; i < 24; ++i) rows.push_back({open->switches()[i], tables::kOpenSwitches[i]});
  rows.push_back({open->lamp(), tables::kOpenLamp});
  for (std::size_t i = 0; i < 3; ++i) rows.push_back({open->sliders()[i], tables::kOpenSliders[i]});
  // Each matrix routing contributes its source choice and then its destination choice, interleaved
  // rather than grouped.
  for (int j = 0; j < 8; ++j) {
    rows.push_back({open->sourceChoices()[static_cast<std::size_t>(j)], tables::matrixSource(j)});
    rows.push_back({open->destinationChoices()[static_cast<std::size_t>(j)], tables::matrixDestination(j)});
  }
  rows.push_back({open->pageFlipButton(), tables::kOpenPageFlip});
  rows.push_back({open->curveView(), tables::kOpenCurveView});
  for (std::size_t k = 0; k < 4; ++k) rows.push_back({open->trackButtons()[k], tables::kOpenTrackButtons[k]});
  for (std::size_t k = 0; k < 4; ++k) rows.push_back({open->trackDestinations()[k], tables::kOpenTrackDestinations[k]});
  for (int k = 0; k < 4; ++k) rows.push_back({open->trackQuantise()[static_cast<std::size_t>(k)], tables::trackQuantise(k)});
  for (int k = 0; k < 4; ++k) rows.push_back({open->trackLoop()[static_cast<std::size_t>(k)], tables::trackLoop(k)});
  for (int k = 0; k < 4; ++k) rows.push_back({open->trackAmount()[static_cast<std::size_t>(k)], tables::trackAmount(k)});
  for (int k = 0; k < 4; ++k) rows.push_back({open->trackSpeed()[static_cast<std::size_t>(k)], tables::trackSpeed(k)});

  // The sizes are compared first, so an extra or a missing child stops the test before any per-row
  // checks run.
  ASSERT_EQ(open->children().size(), rows.size()) << "nothing more, nothing less on the page";
  // Starting at -1 lets index 0 pass. Each later index must be strictly larger, and a control that
  // is not a child (index -1) fails.
  int previous = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + " at " + std::to_string(row.place.x) + "," + std::to_string(row.place.y));
    ASSERT_NE(row.control, nullptr);
    const int index = indexOf(row.control);
    EXPECT_GT(index, previous) << "created and drawn in table order";
    previous = index;
    EXPECT_EQ(row.control->getTag(), row.place.tag);
    // A control should have an operation listener exactly when its tag is nonzero and it is not a
    // Button; buttons carry no listener even when they are tagged.
    const bool tagged = row.place.tag != 0 && row.place.widget != Widget::Button;
    EXPECT_EQ(row.control->getOperationListener() != nullptr, tagged);
    // Buttons and the formant grid are checked only by their top-left corner. The continue skips
    // the bounds and binding checks for them.
    if (row.place.widget == Widget::Button || row.place.widget == Widget::FormantGrid) {
      EXPECT_EQ(row.control->getX(), row.place.x);
      EXPECT_EQ(row.control->getY(), row.place.y);
      continue;
    }
    EXPECT_EQ(row.control->getBounds(), expectedBounds(row.place));
    // Rows with a negative parameter have no binding to check.
    if (row.place.parameter >= 0) {
      EXPECT_EQ(boundParameter(row.control), row.place.parameter);
    }
    if (row.place.widget == Widget::DoubleKnob) {
      EXPECT_EQ(dynamic_cast<const ADoubleKnob*>(row.control)->getFineParameter(), row.place.second);
    }
  }
  // Each routing's amount knob names its routing.
  for (int j = 0; j < 8; ++j) EXPECT_EQ(open->knobs()[static_cast<std::size_t>(27 + j)]->getPrimaryParameter(), 36 + j);
}

TEST_F(OpenPanelTest, OnlyTheSelectedTracksSettingsShowAndATrackButtonSelectsItsTrack) {
  openOnOpenPage();
  Notices notices;
  listen(notices, {245});
  // Returns the one track whose quantise, loop, amount and speed controls are all visible, or -1
  // if no track's are. It fails if two tracks show at once or if one track's four controls
  // disagree.
  auto shownTrack = [&] {
    int shown = -1;
    for (int k = 0; k < 4; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      const bool visible = page()->trackQuantise()[kk]->isVisible();
      EXPECT_EQ(page()->trackLoop()[kk]->isVisible(), visible);
      EXPECT_EQ(page()->trackAmount()[kk]->isVisible(), visible);
      EXPECT_EQ(page()->trackSpeed()[kk]->isVisible(), visible);
      if (visible) {
        EXPECT_EQ(shown, -1) << "one track's settings at a time";
        shown = k;
      }
    }
    return shown;
  };
  EXPECT_EQ(shownTrack(), 0);
  EXPECT_EQ(page()->trackButtons()[0]->getState(), 1);
  // The order 2, 3, 1, 0 makes every click change the selection, and the run ends back on the
  // starting track.
  for (int track : {2, 3, 1, 0}) {
    SCOPED_TRACE("track " + std::to_string(track));
    const auto& place = tables::kOpenTrackButtons[static_cast<std::size_t>(track)];
    // The +3 offset lands the click inside the button rather than on its edge.
    click(place.x + 3, place.y + 3);
    EXPECT_EQ(shownTrack(), track);
    EXPECT_EQ(page()->selectedTrack(), track);
    EXPECT_EQ(edit->instrumentInterface()->selectedMotionTrack(), track);
    EXPECT_EQ(page()->curveView()->selectedTrack(), track);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(page()->trackButtons()[static_cast<std::size_t>(k)]->getState(), k == track ? 1 : 0);
  }
  // Four clicks in the loop, so the recorder id is expected four times.
  EXPECT_EQ(notices.count(245), 4) << "each track button asks for the motion recorder";
}

TEST_F(OpenPanelTest, OperatingASectionsControlAsksForThatSection) {
  openOnOpenPage();
  Notices notices;
  listen(notices, {244, 245, 246, 247, 248});
  struct Case {
    const char* what;
    int x, y;       // where the gesture starts (panel coordinates)
    bool drag;      // a knob drag, else a click
    int expected;   // the id asked for, 0 for none
  };
  // Each point is a control's table place plus a small inset. The cutoff knob belongs to none of
  // the listed sections, so it expects no request.
  const Case cases[] = {
      {"chorus depth knob", 761 + 8, 99 + 8, true, 247},
      {"chorus type switch", 718 + 3, 88 + 3, false, 247},
      {"delay time knob", 818 + 8, 99 + 8, true, 248},
      {"delay sync switch", 950 + 3, 81 + 3, false, 248},
      {"vocal filter Q knob", 325 + 8, 110 + 8, true, 244},
      {"motion amount knob", 135 + 6, 113 + 6, true, 245},
      {"loop switch", 194 + 3, 113 + 3, false, 245},
      {"cutoff knob", 651 + 10, 231 + 10, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing before each gesture makes every count reflect only that case.
    notices.heard.clear();
    if (c.drag) {
      // A drag of 12 pixels straight up from the start point.
      drag(c.x, c.y, c.x, c.y - 12);
    } else {
      click(c.x, c.y);
    }
    // All five ids are checked each time. The expected id must be heard exactly once and every
    // other id not at all, so with an expected value of 0 all five must stay silent.
    for (int id = 244; id <= 248; ++id) EXPECT_EQ(notices.count(id), id == c.expected ? 1 : 0) << "id " << id;
    if (c.expected != 0) {
      // The request is sent as 1.0.
      EXPECT_FLOAT_EQ(notices.heard[c.expected].front(), 1.0f);
    }
  }
}

TEST_F(OpenPanelTest, ChoosingATracksDestinationSelectsThatTrack) {
  openOnOpenPage();
  Notices notices;
  listen(notices, {245});
  const auto& place = tables::kOpenTrackDestinations[2];
  // The menu answer is queued before the click, so the popup that the click opens picks index 3.
  script.chooseMenuIndex({3});
  click(place.x + 5, place.y + 4);
  EXPECT_EQ(page()->selectedTrack(), 2);
  EXPECT_TRUE(page()->trackQuantise()[2]->isVisible());
  EXPECT_FALSE(page()->trackQuantise()[0]->isVisible());
  EXPECT_EQ(page()->trackButtons()[2]->getState(), 1);
  EXPECT_EQ(notices.count(245), 1) << "asked once, and the group told nobody";
}

TEST_F(OpenPanelTest, TheModulationMatrixFollowsItsSwitch) {
  // The parameter is set before the editor opens so that construction sees the switch off.
  plugin->setParameter(119, 0.0f);
  openOnOpenPage();
  auto matrixEnabled = [&](bool expected) {
    for (std::size_t j = 0; j < 8; ++j) {
      EXPECT_EQ(page()->knobs()[27 + j]->isEnabled(), expected) << "routing " << j;
      EXPECT_EQ(page()->sourceChoices()[j]->isEnabled(), expected) << "routing " << j;
      EXPECT_EQ(page()->destinationChoices()[j]->isEnabled(), expected) << "routing " << j;
    }
  };
  matrixEnabled(false);  // as found at construction
  // The cases fix the threshold at 0.5, which leaves the matrix disabled, while 0.51 enables it.
  // Each step flips the state relative to the one before.
  const std::pair<float, bool> cases[] = {{1.0f, true}, {0.5f, false}, {0.51f, true}, {0.0f, false}};
  for (const auto& [value, enabled] : cases) {
    SCOPED_TRACE(value);
    plugin->setParameter(119, value);
    // idle gives the editor its chance to act on the parameter change before the widgets are
    // checked.
    idle();
    matrixEnabled(enabled);
  }
  // Knob 26 lies just below the routing knobs 27 to 34, so the switch must not disable it.
  EXPECT_TRUE(page()->knobs()[26]->isEnabled()) << "other knobs stay";
}

TEST_F(OpenPanelTest, TheCurveWindowOpensFromTheSmallViewAndTheNoticesAndClosesWithThePage) {
  openOnOpenPage();
  // The window already exists while hidden; opening it only installs it as the main panel's popup.
  AutomationCurveEditWindow* window = page()->curveWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(mainPanel()->getPopup(), nullptr);
  // The click lands inside the small curve view.
  click(131 + 30, 14 + 30);  // the small view
  EXPECT_EQ(mainPanel()->getPopup(), window);
  EXPECT_EQ(window->getX(), tables::kCurveWindowX);
  EXPECT_EQ(window->getY(), tables::kCurveWindowY);
  EXPECT_EQ(window->getWidth(), tables::kCurveWindowWidth);
  EXPECT_EQ(window->getHeight(), tables::kCurveWindowHeight);
  // The close box.
  click(164 + 424 + 5, 146 + 13 + 5);
  EXPECT_EQ(mainPanel()->getPopup(), nullptr);

  // Opened on a track: that track is selected for every curve view.
  edit->instrumentInterface()->setParameter(240, 1.0f);
  // Setting id 240 to 1.0 on the instrument interface, with no click, must both open the window
  // and select track 2.
  EXPECT_EQ(mainPanel()->getPopup(), window);
  EXPECT_EQ(page()->selectedTrack(), 2);
  // The curve editor's track is read only after a render.
  render();
  EXPECT_EQ(window->editor()->currentTrack(), 2);
  // The page strip (right of the window) flips to the closed page and the window goes.
  click(800, 164 + 20);
  EXPECT_EQ(mainPanel()->getPopup(), nullptr);
}

TEST_F(OpenPanelTest, AChangeOfATracksRecordStateReachesTheWidgetsOnce) {
  openOnOpenPage();
  Notices notices;
  listen(notices, {197, 209});
  // Two idles drain whatever the opening of the editor left pending, so the baseline counts start
  // empty.
  idle();
  idle();
  EXPECT_EQ(notices.count(197), 0) << "no change since the editor opened";
  plugin->setParameter(209, 1.0f);  // arm track 1
  notices.heard.clear();             // the plug-in's own echo of the arm
  // One silent stereo block of 64 samples, so the plug-in processes audio after the arm and before
  // the editor's idles.
  float in[2][64] = {};
  float out[2][64] = {};
  float* ins[2] = {in[0], in[1]};
  float* outs[2] = {out[0], out[1]};
  plugin->processReplacing(ins, outs, 64);
  idle();
  idle();
  // Exactly one notice for id 209 across both idles shows the change is passed on once, not on
  // every idle.
  ASSERT_EQ(notices.count(209), 1);
  EXPECT_FLOAT_EQ(notices.heard[209].front(), 1.0f);
  EXPECT_EQ(notices.count(197), 0);
}

}  // namespace
}  // namespace lumo::editor::test
