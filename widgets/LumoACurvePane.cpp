/*
 * Edits a step curve, held as points keyed by x, with seven drawing tools picked from an option
 * menu. working_ is the curve shown, and saved_ is the last committed curve. The shape tools copy
 * working_ into saved_ at mouse-down, so each line, parable, sine or square drag event redraws
 * from it, and mouse-up copies working_ back and calls curveEdited. The Parable takes two
 * gestures: the first drag sets a chord, its release switches to kParableBending, the pointer then
 * bends the chord with or without a button, and the next release returns to kParable.
 */
#include "widgets/LumoACurvePane.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/gui/COptionMenu.h"

namespace {
constexpr const char* kToolNames[7] = {"Free Drawing", "Eraser", "Line", "Parable", "Noise", "Sine", "Square"};
// Menu entry -> tool.
constexpr int kToolOfEntry[7] = {LumoACurvePane::kFreeDrawing, LumoACurvePane::kEraser, LumoACurvePane::kLine,
                                 LumoACurvePane::kParable,     LumoACurvePane::kNoise,  LumoACurvePane::kSine,
                                 LumoACurvePane::kSquare};
constexpr float kPi = 3.1415927f;
}  // namespace

LumoACurvePane::LumoACurvePane(int width, int height, int verticalBarWidth, int horizontalBarHeight,
                               const CColor& track, const CColor& thumb)
    : LumoScrollablePane(width, height, 0.0f, 1.0f, 0.0f, 1.0f, horizontalBarHeight, verticalBarWidth, kNoBackground,
                         track, thumb, CColor(120, 120, 200, 0), CColor(127, 127, 127, 255), kBlackCColor),
      gridCount_(std::max(1, width)),
      noiseState_(static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count())) {
  setZoomFractions(0.2f, 0.0f);
  setVerticalZoom(1.0f);
  // Usable before the subclass gives its range: a grid and a first point.
  gridStep_ = 1.0f / static_cast<float>(gridCount_);
  LumoACurvePane::setPoint(0.0f, 0.0f);
  // The pane is the menu's listener, and entry 0, Free Drawing, starts checked.
  optionMenu_ = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, kMenuMultipleCheckStyle | kMenuCheckStyle);
  for (const char* name : kToolNames) optionMenu_->addEntry(name);
  optionMenu_->checkEntry(0, true);
}

LumoACurvePane::~LumoACurvePane() {
  // The listener is cleared before the pane's reference is given up, so the menu keeps no pointer
  // to this pane.
  optionMenu_->setListener(nullptr);
  optionMenu_->forget();
  optionMenu_ = nullptr;
}

// ---- the grid and the curve ----

float LumoACurvePane::snap(float x) const {
  // A step that is zero, negative or NaN leaves x unsnapped.
  if (!(gridStep_ > 0.0f)) return x;
  // Truncated toward zero; a hair of slack keeps x on its own grid point
  // when the division lands just below it.
  const double q = static_cast<double>(x) / gridStep_;
  const double slack = q >= 0.0 ? 1e-4 : -1e-4;
  // With step 0.01, x = 0.03 may divide to 2.99999; the slack lifts it to 3, which gives 0.03
  // instead of 0.02.
  return static_cast<float>(static_cast<long>(q + slack) * static_cast<double>(gridStep_));
}

void LumoACurvePane::setPointIn(Curve& curve, float x, float y) { curve[snap(x)] = y; }

float LumoACurvePane::valueAt(const Curve& curve, float x) const {
  if (curve.empty()) return 0.0f;
  const float key = snap(x);
  auto it = curve.upper_bound(key);  // first point right of key
  // Holds the value of the last point at or left of x; an x before the first point takes the first
  // point's value.
  if (it == curve.begin()) return it->second;
  return std::prev(it)->second;
}

void LumoACurvePane::eraseKeys(Curve& curve, float from, float to) {
  // The range is half-open: a point exactly at `to` is kept.
  curve.erase(curve.lower_bound(from), curve.lower_bound(to));
}

template <typename Shape>
void LumoACurvePane::drawSpan(float x1, float x2, Shape shape) {
  eraseKeys(working_, x1, x2);
  if (gridStep_ > 0.0f) {
    // Points go at x1 and at each grid step up to x2 inclusive: x1 0.1, x2 0.3 and step 0.1 give
    // steps 2 and points at 0.1, 0.2 and 0.3.
    const int steps = static_cast<int>((static_cast<double>(x2) - x1) / gridStep_ + 1e-4);
    for (int i = 0; i <= steps; ++i) {
      const float t = x1 + static_cast<float>(i) * gridStep_;
      setPoint(t, shape(t));
    }
  }
}

void LumoACurvePane::drawSegment(float ax, float ay, float bx, float by) {
  // Equal x would divide by zero below, so a single point is set instead.
  if (ax == bx) {
    setPoint(bx, by);
    return;
  }
  const float x1 = std::min(ax, bx), x2 = std::max(ax, bx);
  const float y1 = ax < bx ? ay : by, y2 = ax < bx ? by : ay;
  drawSpan(x1, x2, [&](float t) { return y1 + (t - x1) * (y2 - y1) / (x2 - x1); });
  setPoint(x2, y2);
}

void LumoACurvePane::drawParable(float ax, float ay, float bx, float by, float curvature) {
  const float x1 = std::min(ax, bx), x2 = std::max(ax, bx);
  const float y1 = ax < bx ? ay : by, y2 = ax < bx ? by : ay;
  float c = curvature;
  if (y2 < y1) c = -c;
  // Over u in 0..1 the shape is (1 - e^(-c u)) / (1 - e^(-c)), which runs from 0 to 1. The sign of
  // c is flipped for a falling chord, and c = 0 gives a straight line.
  const double denominator = 1.0 - std::exp(-static_cast<double>(c));
  drawSpan(x1, x2, [&](float t) {
    const double u = (t - x1) / (x2 - x1);
    const double shape = denominator != 0.0 ? (1.0 - std::exp(-c * u)) / denominator : u;
    return static_cast<float>(y1 + (y2 - y1) * shape);
  });
  setPoint(x2, y2);
}

void LumoACurvePane::eraseBetween(float x, float y) {
  if (x == anchorX_) return;
  // Erases from the last eraser position to the pointer, on whichever side it lies, then moves the
  // anchor there. An emptied curve gets a point at (0, 0).
  eraseKeys(working_, std::min(x, anchorX_), std::max(x, anchorX_));
  anchorX_ = x;
  anchorY_ = y;
  if (working_.empty()) setPoint(0.0f, 0.0f);
}

int LumoACurvePane::nextNoise() {
  // A linear congruential step that wraps modulo 2^32; bits 16 to 30 give a result in 0..32767.
  noiseState_ = noiseState_ * 214013u + 2531011u;
  return static_cast<int>((noiseState_ >> 16) & 0x7FFF);
}

// ---- range, tools ----

void LumoACurvePane::setRange(float xMin, float xMax, float yMin, float yMax) {
  // The grid is set before any point is written: range 0..2 with gridCount_ 200 gives step 0.01.
  // Both curves restart from a single point at (xMin, 0).
  gridStep_ = (xMax - xMin) / static_cast<float>(gridCount_);
  working_.clear();
  setPoint(xMin, 0.0f);
  saved_.clear();
  LumoScrollablePane::setRange(xMin, xMax, yMin, yMax);
  setVerticalZoom(1.0f);
}

void LumoACurvePane::menuItemChosen(int index) { selectTool(index); }

void LumoACurvePane::selectTool(int menuIndex) {
  // Only the chosen entry stays checked. The listener hears any index, while the tool changes only
  // for 0..6.
  for (int i = 0; i < 7; ++i) optionMenu_->checkEntry(i, i == menuIndex);
  if (toolListener_ != nullptr) toolListener_->toolChanged(menuIndex);
  if (menuIndex >= 0 && menuIndex < 7) tool_ = kToolOfEntry[menuIndex];
}

void LumoACurvePane::cancelTool() {
  // Leaves working_ as the last bend drew it.
  if (tool_ == kParableBending) {
    busy_ = false;
    tool_ = kParable;
  }
}

// ---- mouse ----

bool LumoACurvePane::onPaneMouseDown(float x, float y, int buttons) {
  pressX_ = x;
  contentPressed_ = true;
  const int set = std::clamp(markerSet_, 0, 3);
  // A press within 0.05 of the chosen set's loop start or end, with y above 0.9, grabs the marker;
  // the drags that follow return false and draw nothing.
  if ((std::fabs(x - loopStarts[set]) < 0.05f || std::fabs(x - loopEnds[set]) < 0.05f) && y > 0.9f) {
    markerGrabbed_ = true;
    return true;
  }
  switch (tool_) {
    case kFreeDrawing:
      anchorX_ = x;
      anchorY_ = y;
      setPoint(x, y);
      break;
    case kLine:
    case kParable:
    case kNoise:
      anchorX_ = x;
      anchorY_ = y;
      saved_ = working_;
      break;
    case kSine:
    case kSquare:
      anchorX_ = x;
      // Sine and square swing around 0, not around the pressed y.
      anchorY_ = 0.0f;
      saved_ = working_;
      break;
    case kEraser:
      anchorX_ = x;
      anchorY_ = y;
      break;
    default:
      break;
  }
  return true;
}

bool LumoACurvePane::bendAt(float x, float y) {
  const float abx = chordEndX_ - chordStartX_;
  const float aby = chordEndY_ - chordStartY_;
  const float length = std::sqrt(abx * abx + aby * aby);
  if (length == 0.0f) return false;
  // The signed distance from the pointer to the chord line, found as a cross product divided by
  // the chord's length; its sign is flipped when the chord runs right to left.
  float s = ((x - chordEndX_) * (chordStartY_ - chordEndY_) - (y - chordEndY_) * (chordStartX_ - chordEndX_)) / length;
  if (chordEndX_ < chordStartX_) s = -s;
  const float range = yMax() - yMin();
  // Scaled to the y range: with range 1, a pointer 0.05 off the chord gives curvature 5, and
  // exactly 0 becomes 0.001.
  float curvature = range != 0.0f ? s * 100.0f / range : 0.0f;
  if (curvature == 0.0f) curvature = 0.001f;
  working_ = saved_;
  drawParable(chordStartX_, chordStartY_, chordEndX_, chordEndY_, curvature);
  curvature_ = 1.0f;
  return true;
}

bool LumoACurvePane::onPaneMouseDrag(float x, float y, int buttons) {
  currentX_ = x;
  if (markerGrabbed_) return false;
  switch (tool_) {
    case kFreeDrawing:
      drawSegment(anchorX_, anchorY_, x, y);
      anchorX_ = x;
      anchorY_ = y;
      break;
    case kLine:
      busy_ = true;
      working_ = saved_;
      if (x != anchorX_) drawSegment(anchorX_, anchorY_, x, y);
      setPoint(x, y);
      break;
    case kParable:
      busy_ = true;
      working_ = saved_;
      if (x == anchorX_) break;
      chordStartX_ = anchorX_;
      chordStartY_ = anchorY_;
      chordEndX_ = x;
      chordEndY_ = y;
      drawParable(anchorX_, anchorY_, x, y, curvature_);
      curvature_ = 1.0f;
      break;
    case kParableBending:
      return bendAt(x, y);
    case kSine: {
      busy_ = true;
      working_ = saved_;
      if (x == anchorX_) break;
      const float x0 = anchorX_, y0 = anchorY_;
      // One full sine period over the dragged span with amplitude y - y0. With the anchor at 0.2
      // and the pointer at (0.6, 0.5), t = 0.3 gives sin(pi/2) x 0.5 = 0.5.
      drawSpan(std::min(x0, x), std::max(x0, x),
               [&](float t) { return std::sin(2.0f * kPi * (t - x0) / (x - x0)) * (y - y0) + y0; });
      setPoint(std::max(x0, x), y0);
      break;
    }
    case kSquare: {
      busy_ = true;
      working_ = saved_;
      if (x == anchorX_) break;
      const float x0 = anchorX_, y0 = anchorY_;
      const float middle = (x0 + x) / 2.0f;
      // Points up to the middle take y and the rest take 2 y0 - y, so the left half is always the
      // high one, whichever way the drag goes.
      drawSpan(std::min(x0, x), std::max(x0, x),
               [&](float t) { return t <= middle ? y0 + (y - y0) : y0 - (y - y0); });
      setPoint(std::max(x0, x), y0);
      break;
    }
    case kNoise: {
      if (x == anchorX_) break;
      // Noise does not restore from saved_: each drag event roughens only the span since the last
      // event, moving valueOnSaved by up to y x 0.25 either way, so y 0.4 shifts a point by at
      // most 0.1.
      drawSpan(std::min(anchorX_, x), std::max(anchorX_, x), [&](float t) {
        const float r = static_cast<float>(nextNoise());
        return valueOnSaved(t) - (2.0f * r / 32767.0f - 1.0f) * y * 0.25f;
      });
      anchorX_ = x;
      anchorY_ = y;
      break;
    }
    case kEraser:
      eraseBetween(x, y);
      break;
    default:
      break;
  }
  return true;
}

bool LumoACurvePane::onPaneMouseOver(float x, float y, int buttons) {
  // While the Parable bends, the pointer without a button bends it as a drag does.
  if (tool_ == kParableBending) return onPaneMouseDrag(x, y, buttons);
  return true;
}

bool LumoACurvePane::onPaneMouseUp(float x, float y, int buttons) {
  contentPressed_ = false;
  markerGrabbed_ = false;
  busy_ = false;
  if (working_ != saved_) saved_ = working_;
  // The first Parable release starts bending, and the release that ends bending returns to the
  // Parable.
  if (tool_ == kParable) tool_ = kParableBending;
  else if (tool_ == kParableBending) tool_ = kParable;
  curveEdited();
  return true;
}

// ---- drawing ----

void LumoACurvePane::paintContent(float xLeft, float xRight, float yBottom, float yTop, int width, int height) {
  drawCurve(xLeft, xRight);
}

void LumoACurvePane::drawCurve(float xLeft, float xRight) {
  if (working_.empty()) return;
  auto it = working_.begin();
  moveTo(it->first, it->second);
  float previous = it->second;
  const float low = std::min(pressX_, currentX_), high = std::max(pressX_, currentX_);
  const float chordLow = std::min(chordStartX_, chordEndX_), chordHigh = std::max(chordStartX_, chordEndX_);
  bool first = true;
  for (const auto& [x, y] : working_) {
    // A point is lit inside the pressed span while a drag tool is busy, or inside the chord while
    // bending.
    const bool lit = (busy_ && x >= low && x <= high) || (tool_ == kParableBending && x >= chordLow && x <= chordHigh);
    setFrameColor(lit ? highlight_ : normal_);
    if (!first) {
      // The curve is drawn as steps: across at the previous value, then up or down to this point's
      // value.
      lineTo(x, previous);
      lineTo(x, y);
    }
    first = false;
    previous = y;
  }
  // The last value is held out to the right edge of the view.
  lineTo(xRight, previous);
}
