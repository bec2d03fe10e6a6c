// The motion-curve editors: the curve rules on their own, then the large
// editor driven through the headless editor (toolkit frame, widget frame,
// window) with each tool, the loop markers and quantisation, every release
// checked on the sound's own curve, which a saved state keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "editor/curves/AutomationBigCurveEdit.h"
#include "editor/curves/AutomationCurveEditWindow.h"
#include "editor/curves/AutomationSmallCurveView.h"
#include "editor/curves/MotionCurveRules.h"
#include "editor/panels/LumoBrakVOpenControlPanel.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/PopupLayouts.h"
#include "tests/editor/support/EditorFixture.h"

namespace lumo::editor::test {
namespace {

namespace c = lumo::editor::curves;

// ---- the rules ----

TEST(MotionCurveRules, PointsModelXAndQuantisation) {
  // Model x in [-1, 1] maps to points 0..382, with 0 at point 191, so one unit is 191 points.
  // Values left of the curve clamp to 0, values past 1 land on the extra point 383, and NaN falls
  // to 0.
  const std::pair<float, int> points[] = {{-1.0f, 0}, {0.0f, 191}, {1.0f, 382}, {-2.0f, 0}, {5.0f, 383}, {NAN, 0}};
  for (const auto& [x, index] : points) EXPECT_EQ(c::indexOf(x), index) << x;
  EXPECT_FLOAT_EQ(c::xOf(0), -1.0f);
  EXPECT_FLOAT_EQ(c::xOf(191), 0.0f);
  // Choices 1 to 7 give 16, 12, 8, 6, 4, 3 and 2 divisions, and any other choice gives none.
  // stepOf turns divisions into points a step as 48 / q, so 4 divisions give 12 points. With no
  // divisions the step is 1.
  const std::pair<float, int> divisions[] = {{0, 0}, {1, 16}, {2, 12}, {3, 8}, {4, 6}, {5, 4}, {6, 3}, {7, 2}, {8, 0}, {-1, 0}};
  for (const auto& [choice, q] : divisions) {
    EXPECT_EQ(c::divisionsOf(choice), q) << choice;
    EXPECT_EQ(c::stepOf(q), q > 0 ? 48 / q : 1);
  }
  // Each point holds its own index, so quantisedAt returns the index it read from.
  float curve[c::kPoints];
  for (int i = 0; i < c::kPoints; ++i) curve[i] = static_cast<float>(i);
  // The third argument is a step in points: 23 falls in the step starting at 12, and 383 in the
  // step starting at 31 * 12 = 372.
  EXPECT_FLOAT_EQ(c::quantisedAt(curve, 23, 12), 12.0f);
  EXPECT_FLOAT_EQ(c::quantisedAt(curve, 383, 12), 372.0f);
  // A step of 1 reads the point itself.
  EXPECT_FLOAT_EQ(c::quantisedAt(curve, 383, 1), 383.0f);
  // Markers snap up to the next 1 / (4 q).
  EXPECT_FLOAT_EQ(c::snapMarker(-0.99f, 4), -15.0f / 16.0f);
  // 0.99 * 16 = 15.84 rounds up to 16, which is the right edge.
  EXPECT_FLOAT_EQ(c::snapMarker(0.99f, 4), 1.0f);
  EXPECT_FLOAT_EQ(c::snapMarker(0.5f, 4), 0.5f);
  // With no divisions the marker stays where it was put.
  EXPECT_FLOAT_EQ(c::snapMarker(0.3f, 0), 0.3f);
}

TEST(MotionCurveRules, ShapesOverASpan) {
  float out[c::kPoints] = {};
  // Amplitude 1 and steepness 1 over points 0..100 run from 0 to 1 along (1 - e^(-t)) / (1 -
  // e^(-1)), where t is the fraction of the span.
  c::exponentialRule(out, 0, 100, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[50], (1 - std::exp(-0.5)) / (1 - std::exp(-1.0)), 1e-6);  // 0.6225
  EXPECT_FLOAT_EQ(out[100], 1.0f);
  // The sine spans one full period: its peak is a quarter of the way in, its trough three quarters
  // in, and the end point is back at zero.
  c::sineRule(out, 0, 100, 0.5f);
  EXPECT_NEAR(out[25], 0.5f, 1e-6);
  EXPECT_NEAR(out[75], -0.5f, 1e-6);
  EXPECT_NEAR(out[100], 0.0f, 1e-6);
  // The square holds -amplitude over the first half of 10..20 (up to 14) and +amplitude from 15
  // on, including the end point 20.
  c::squareRule(out, 10, 20, 0.5f);
  EXPECT_FLOAT_EQ(out[14], -0.5f);
  EXPECT_FLOAT_EQ(out[15], 0.5f);
  EXPECT_FLOAT_EQ(out[20], 0.5f);
  // Zero-width spans write one point and stay finite.
  c::exponentialRule(out, 7, 7, 1.0f, 1.0f);
  c::sineRule(out, 7, 7, 1.0f);
  // The sine written last starts at zero, so point 7 ends at 0.
  EXPECT_FLOAT_EQ(out[7], 0.0f);
  // Spans beyond the curve write only inside it.
  float guarded[c::kPoints + 2] = {};
  guarded[c::kPoints + 1] = 9.0f;
  c::squareRule(guarded + 1, -5, 500, 1.0f);
  EXPECT_FLOAT_EQ(guarded[0], 0.0f);
  EXPECT_FLOAT_EQ(guarded[c::kPoints + 1], 9.0f);
}

TEST(MotionCurveRules, NoiseStartsWithoutJitterAndStaysWithinAFifthOfItsAmplitude) {
  float curve[c::kPoints];
  float out[c::kPoints];
  for (float& v : curve) v = 0.25f;
  // The seed is passed by reference and advanced by the rule.
  std::uint32_t seed = 0;
  // noiseRule reads the input curve and writes the jittered result into a separate output over all
  // points 0..383.
  c::noiseRule(out, curve, 0, 383, 0.8f, seed);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  bool jittered = false;
  for (int i = 1; i < c::kPoints; ++i) {
    // Every point after the first stays within 0.2148 times the amplitude of its input value.
    EXPECT_LE(std::fabs(out[i] - 0.25f), 0.2148f * 0.8f) << i;
    jittered = jittered || out[i] != 0.25f;
  }
  EXPECT_TRUE(jittered);
  EXPECT_NE(seed, 0u) << "the seed carries over to the next use";
}

// ---- the large editor in the editor ----

// Counts what the editor's widgets hear under an id.
struct CurveNotices : AParameterReceptor {
  // Each value heard, per id, in arrival order. releases() counts the 1.0 entries under 187.
  std::map<int, std::vector<float>> heard;
  void parameterChanged(int id, float value) override { heard[id].push_back(value); }
};

class CurveEditorTest : public EditorTest {
 protected:
  // The large editor's top-left corner in main-panel coordinates.
  static constexpr int kLeft = tables::kCurveWindowX + tables::kCurveEditorBounds[0];
  static constexpr int kTop = tables::kCurveWindowY + tables::kCurveEditorBounds[1];
  static constexpr int kWidth = tables::kCurveEditorBounds[2];
  static constexpr int kHeight = tables::kCurveEditorBounds[3];
  // Every test starts with track 0 flat at this value, so points a tool leaves alone can be told
  // apart from those it writes.
  static constexpr float kFill = 0.25f;

  // Page 1 is the open page that holds the small curve view. The click on that view opens the
  // curve window as the main panel's popup.
  void SetUp() override {
    plugin->editorServices().setPanelPage(1);
    openEditor();
    render();
    open = mainPanel()->openPanel();
    click(131 + 30, 14 + 30);  // the small view opens the window
    ASSERT_EQ(mainPanel()->getPopup(), open->curveWindow());
    editor = open->curveWindow()->editor();
    fillCurve(0, kFill);
    // The receptor is registered after the fill, so only announcements caused by the test itself
    // are counted.
    gui()->registerReceptor(187, &notices);
  }

  // The sound's curve as the plug-in hands it out.
  const float* curve(int track = 0) { return plugin->editorServices().getMotionCurveData(track); }
  // Writes a flat curve for a track through the plug-in, not through the editor.
  void fillCurve(int track, float value) {
    const std::vector<float> points(c::kPoints, value);
    plugin->editorServices().storeMotionCurve(track, points.data());
  }
  // The model point of an editor pixel.
  static float modelX(int px) { return -1.0f + 2.0f * static_cast<float>(px) / kWidth; }
  static float modelY(int py) { return 1.0f - 2.0f * static_cast<float>(py) / kHeight; }
  // A tool button of the window (menu order).
  void chooseTool(int menuIndex) {
    // Clicks 5 pixels inside the tool's button, then checks that the editor took the tool listed
    // for that menu entry.
    click(tables::kCurveWindowX + tables::kCurveToolX[static_cast<std::size_t>(menuIndex)] + 5,
          tables::kCurveWindowY + tables::kCurveToolY + 5);
    ASSERT_EQ(editor->getTool(), kToolOfEntry[menuIndex]);
  }
  // A stroke in editor pixels, one pixel a step.
  void stroke(int px, int py, int toX, int toY) { drag(kLeft + px, kTop + py, kLeft + toX, kTop + toY); }
  // The pointer over an editor pixel without a button.
  void hover(int px, int py) {
    // Button state 0 means no button is held. Moves without a button reach the editor only at the
    // next idle.
    moveTo(kLeft + px, kTop + py, 0);
    idle();
  }
  int releases() { return static_cast<int>(std::count(notices.heard[187].begin(), notices.heard[187].end(), 1.0f)); }

  // Menu order: 3 is the parable and 5 the sine, as the cases below use them.
  static constexpr int kToolOfEntry[7] = {LumoACurvePane::kFreeDrawing, LumoACurvePane::kEraser, LumoACurvePane::kLine,
                                          LumoACurvePane::kParable,     LumoACurvePane::kNoise,  LumoACurvePane::kSine,
                                          LumoACurvePane::kSquare};
  LumoBrakVOpenControlPanel* open = nullptr;
  AutomationBigCurveEdit* editor = nullptr;
  CurveNotices notices;
};

TEST_F(CurveEditorTest, ALineFromMinusOneToOneWritesPointsZeroTo381) {
  editor->selectTool(LumoACurvePane::kMenuLine);
  // Drives the pane directly in model coordinates, bypassing the frame.
  editor->onPaneMouseDown(-1.0f, -1.0f, kLButton);
  editor->onPaneMouseDrag(1.0f, 1.0f, kLButton);
  // The preview runs one point past the right end, over 0..383.
  EXPECT_FLOAT_EQ(editor->preview()[0], -1.0f);
  // The preview carries the line's slope on to point 383.
  EXPECT_FLOAT_EQ(editor->preview()[383], -1.0f + 383.0f * 2.0f / 382.0f);
  EXPECT_FLOAT_EQ(curve()[100], kFill) << "nothing reaches the sound before the release";
  editor->onPaneMouseUp(1.0f, 1.0f, kLButton);
  // Only points 0..381 reach the sound; 382 (x = 1) and 383 keep the fill.
  for (int i = 0; i <= 381; ++i) ASSERT_NEAR(curve()[i], -1.0f + static_cast<float>(i) * 2.0f / 382.0f, 1e-5) << i;
  EXPECT_FLOAT_EQ(curve()[382], kFill);
  EXPECT_FLOAT_EQ(curve()[383], kFill);
  EXPECT_EQ(releases(), 1);
}

TEST_F(CurveEditorTest, EachToolsStrokeThroughTheFrameWritesItsShapeAtTheRelease) {
  const int right = kWidth - 1;
  // The last pixel maps to point 380, so in every case below point h keeps the fill.
  const int h = c::indexOf(modelX(right));  // 380: the pointer stays inside the editor
  ASSERT_EQ(h, 380);
  struct Case {
    const char* name;
    int tool;
    int fromX, fromY, toX, toY;
    std::vector<std::pair<int, float>> points;  // index -> value after the release
  };
  const float top = modelY(0);  // 1.0
  const float middle = modelY(42);  // 0.5
  // Each tool's first field is its menu index. The line rises from model 0 to the top, and point i
  // takes y0 + i * (top - y0) / ((xEnd + 1) * 191), since x = -1..xEnd spans (xEnd + 1) * 191
  // points. Sine and square use the height at pixel 42 (0.5) as amplitude, and the square flips
  // between 189 and 190. Free drawing and the eraser write from the stroke's first point through
  // one past its last, leaving the neighbours at the fill.
  const std::vector<Case> cases = {
      {"line", 2, 0, 84, right, 0,
       {{0, modelY(84)}, {190, modelY(84) + 190.0f * (top - modelY(84)) / ((modelX(right) + 1.0f) * 191.0f)},
        {h - 1, modelY(84) + (h - 1) * (top - modelY(84)) / ((modelX(right) + 1.0f) * 191.0f)}, {h, kFill}, {383, kFill}}},
      {"sine", 5, 0, 42, right, 42, {{0, 0.0f}, {95, middle}, {190, 0.0f}, {285, -middle}, {h, kFill}}},
      {"square", 6, 0, 42, right, 42, {{0, -middle}, {189, -middle}, {190, middle}, {h - 1, middle}, {h, kFill}}},
      {"parable", 3, 0, 84, right, 0,
       {{0, 0.0f}, {190, static_cast<float>((1 - std::exp(-0.5)) / (1 - std::exp(-1.0)))}, {h, kFill}}},
      {"free drawing", 0, 100, 42, 200, 42,
       {{c::indexOf(modelX(100)) - 1, kFill}, {c::indexOf(modelX(100)), middle}, {c::indexOf(modelX(200)) + 1, middle},
        {c::indexOf(modelX(200)) + 2, kFill}}},
      {"eraser", 1, 100, 42, 200, 42,
       {{c::indexOf(modelX(100)) - 1, kFill}, {c::indexOf(modelX(100)), 0.0f}, {c::indexOf(modelX(200)) + 1, 0.0f},
        {c::indexOf(modelX(200)) + 2, kFill}}},
  };
  int expectedReleases = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a flat curve so one tool's points don't show in the next.
    fillCurve(0, kFill);
    chooseTool(k.tool);
    stroke(k.fromX, k.fromY, k.toX, k.toY);
    ++expectedReleases;
    for (const auto& [index, value] : k.points) EXPECT_NEAR(curve()[index], value, 1e-5) << "point " << index;
    EXPECT_EQ(releases(), expectedReleases) << "every release announces the curve once";
    // After its first release the parable waits in the bending phase. Cancelling it keeps the
    // bending from carrying into the next case.
    if (k.tool == 3) {
      EXPECT_EQ(editor->getTool(), LumoACurvePane::kParableBending);
      editor->cancelTool();
    }
  }
}

TEST_F(CurveEditorTest, TheParableBendsWithTheMouseAfterItsFirstReleaseAndTheNextReleaseFixesIt) {
  chooseTool(3);
  stroke(0, 84, kWidth - 1, 0);  // amplitude 1 (the pointer's height at the end), steepness 1
  ASSERT_EQ(editor->getTool(), LumoACurvePane::kParableBending);
  // Moving without a button (heard at the next idle) to the top edge bends it steeply.
  hover(100, 0);
  // Steepness follows the pointer's height as (y + 1) * 12.5, so the top edge gives 25 and the
  // middle (pixel 84, y 0) gives 12.5.
  EXPECT_FLOAT_EQ(editor->steepness(), 25.0f);
  // At the span's middle the shape is (1 - e^(-steepness / 2)) / (1 - e^(-steepness)).
  EXPECT_NEAR(editor->preview()[190], (1 - std::exp(-12.5)) / (1 - std::exp(-25.0)), 1e-5);
  EXPECT_NEAR(curve()[190], 0.6225f, 1e-3) << "still the first phase's curve";
  hover(100, 84);
  EXPECT_FLOAT_EQ(editor->steepness(), (modelY(84) + 1.0f) * 12.5f);
  hover(100, 0);
  // The second release fixes the bent shape in the sound. The tool then returns to the parable
  // with steepness back at 1, and there are two releases in all.
  click(kLeft + 100, kTop + 0);
  EXPECT_NEAR(curve()[190], (1 - std::exp(-12.5)) / (1 - std::exp(-25.0)), 1e-5);
  EXPECT_EQ(editor->getTool(), LumoACurvePane::kParable);
  EXPECT_FLOAT_EQ(editor->steepness(), 1.0f);
  EXPECT_EQ(releases(), 2);
}

TEST_F(CurveEditorTest, NoiseFirstUseLeavesItsFirstPointAndJittersTheRestByAtMostAFifth) {
  editor->selectTool(LumoACurvePane::kMenuNoise);
  // The drag ends at y = 1, so the amplitude is 1 and the jitter bound is 0.2148 itself.
  editor->onPaneMouseDown(-1.0f, 0.0f, kLButton);
  editor->onPaneMouseDrag(0.0f, 1.0f, kLButton);
  editor->onPaneMouseUp(0.0f, 1.0f, kLButton);
  EXPECT_FLOAT_EQ(curve()[0], kFill);
  for (int i = 1; i < 191; ++i) EXPECT_LE(std::fabs(curve()[i] - kFill), 0.2148f) << i;
  EXPECT_NE(curve()[100], kFill);
  // Point 191, under the release at x = 0, keeps the fill.
  EXPECT_FLOAT_EQ(curve()[191], kFill);
}

TEST_F(CurveEditorTest, ADraggedStartMarkerStopsShortOfTheStopAndItsTrackKeepsItOnRelease) {
  // 189 and 190 are the start and stop markers of track 0.
  plugin->setParameter(189, -0.5f);
  plugin->setParameter(190, 0.5f);
  render();
  EXPECT_FLOAT_EQ(editor->startMarker(), -0.5f);
  const int markerPixel = static_cast<int>((-0.5f + 1.0f) / 2.0f * kWidth);  // 91
  stroke(markerPixel + 1, 2, 300, 2);  // high up, within 0.05 of the marker
  // The drag to pixel 300 passes the stop at 0.5, so the start halts 0.01 short of it.
  EXPECT_FLOAT_EQ(plugin->getParameter(189), 0.49f);
  EXPECT_FLOAT_EQ(plugin->getParameter(190), 0.5f);
  // A marker drag leaves the curve as it was but still announces one release.
  for (int i = 0; i < c::kPoints; ++i) ASSERT_FLOAT_EQ(curve()[i], kFill) << "a marker drag draws nothing";
  EXPECT_EQ(releases(), 1);
  // The stop marker, dragged left past the start, stops 0.01 after it.
  plugin->setParameter(189, -0.5f);
  render();
  const int stopPixel = static_cast<int>((0.5f + 1.0f) / 2.0f * kWidth);
  stroke(stopPixel - 1, 2, 10, 2);
  EXPECT_NEAR(plugin->getParameter(190), -0.49f, 1e-6);
  EXPECT_FLOAT_EQ(plugin->getParameter(189), -0.5f);
  // Another track's markers are its own.
  plugin->setParameter(213, -0.25f);
  click(45 + 3, 77 + 3);  // track button 2
  // Clicks the small view again, as SetUp does, to open the window.
  click(131 + 30, 14 + 30);
  render();
  EXPECT_EQ(editor->currentTrack(), 2);
  EXPECT_FLOAT_EQ(editor->startMarker(), -0.25f);
}

TEST_F(CurveEditorTest, QuantisationShowsStepsAndSnapsTheMarkers) {
  std::vector<float> ramp(c::kPoints);
  // A ramp gives every point a distinct value, so each quantised copy shows which point it came
  // from.
  for (int i = 0; i < c::kPoints; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 383.0f;
  plugin->editorServices().storeMotionCurve(0, ramp.data());
  plugin->setParameter(189, -0.47f);
  plugin->setParameter(194, 5.0f);  // "/4": 4 divisions, 12 points a step
  plugin->setParameter(187, 1.0f);
  render();
  // -0.47 * 16 = -7.52 rounds up to -7, so the marker shows at -7/16.
  EXPECT_FLOAT_EQ(editor->startMarker(), -7.0f / 16.0f);
  const auto& copy = open->curveView()->copyOf(0);
  // The small view's copy repeats the first point of each 12-point step, so point 23 shows point
  // 12.
  for (int i = 0; i < c::kPoints; ++i) ASSERT_FLOAT_EQ(copy[static_cast<std::size_t>(i)], curve()[(i / 12) * 12]) << i;
  // A marker released on the quantised page keeps the grid's place.
  const int markerPixel = static_cast<int>((-7.0f / 16.0f + 1.0f) / 2.0f * kWidth);
  stroke(markerPixel + 1, 2, markerPixel + 10, 2);
  const float kept = plugin->getParameter(189);
  // The kept start value lies on the 1/16 grid.
  EXPECT_FLOAT_EQ(kept * 16.0f, std::round(kept * 16.0f)) << kept;
  plugin->setParameter(190, 0.6f);
  writePng(render(), "curve-editor-quantised.png");
}

TEST_F(CurveEditorTest, TheToolMenuAndTheToolButtonsFollowEachOther) {
  // The menu entry is queued first; the right click then opens the tool menu, which picks it.
  script.chooseMenuEntry({"Sine"});
  down(kLeft + 50, kTop + 50, kRButton);
  up(kLeft + 50, kTop + 50, kRButton);
  EXPECT_EQ(editor->getTool(), LumoACurvePane::kSine);
  const auto& buttons = open->curveWindow()->toolGroup().buttons();
  // Only the sine's button, 5 in menu order, is set.
  for (std::size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->getState(), i == 5 ? 1 : 0) << i;
  chooseTool(1);
  EXPECT_EQ(buttons[1]->getState(), 1);
  EXPECT_EQ(buttons[5]->getState(), 0);
}

TEST_F(CurveEditorTest, AnEditedCurveIsPartOfTheSavedSound) {
  chooseTool(2);
  stroke(0, 160, kWidth - 1, 10);
  std::vector<float> drawn(curve(), curve() + c::kPoints);
  void* bytes = nullptr;
  // The same flag is passed to setChunk below.
  const VstInt32 size = plugin->getChunk(&bytes, false);
  ASSERT_GT(size, 0);
  // The bytes are copied into the test's own vector before another instance is made.
  std::vector<char> chunk(static_cast<char*>(bytes), static_cast<char*>(bytes) + size);
  auto other = make();
  other->setChunk(chunk.data(), size, false);
  const float* restored = other->editorServices().getMotionCurveData(0);
  for (int i = 0; i < c::kPoints; ++i) ASSERT_FLOAT_EQ(restored[i], drawn[static_cast<std::size_t>(i)]) << i;
  // Shows the stroke changed the curve, so the restore check compares more than two fills.
  EXPECT_NE(drawn[100], kFill);

  // The picture: the open page with the window, the curve drawn in track 0's colour.
  const juce::Image& picture = render();
  writePng(picture, "curve-editor.png");
  // Counts the exact colour (100, 0, 0) inside the editor's area. Rows are offset by kPanelTop to
  // reach picture coordinates.
  int curvePixels = 0;
  for (int x = kLeft; x < kLeft + kWidth; ++x)
    for (int y = kTop + kPanelTop; y < kTop + kPanelTop + kHeight; ++y)
      if (picture.getPixelAt(x, y) == juce::Colour(100, 0, 0)) ++curvePixels;
  EXPECT_GT(curvePixels, kWidth / 2) << "the line runs across the editor";
}

}  // namespace
}  // namespace lumo::editor::test
