/*
 * Shows the four motion curves, read-only, in a small pane. Each track keeps a quantised copy that
 * refresh builds from the plug-in's curve and the track's divisions. The constructor registers for
 * each track's recorder and quantise parameters, and parameterChanged rebuilds one copy when
 * either of them changes. paintContent draws the tracks with the selected one last, stretching the
 * span between the outermost loop markers across the whole width, and lays each track's play
 * trails over its curve. A click only sets kOpenEditorId on the instrument.
 */
#include "editor/curves/AutomationSmallCurveView.h"

#include <algorithm>
#include <cmath>

#include "editor/LumoBrakVInterface.h"
#include "editor/curves/AutomationBigCurveEdit.h"
#include "platform/gui/CDrawContext.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/model/ParameterIds.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"

using namespace lumo::plugin;

namespace curves = lumo::editor::curves;

namespace {
const CColor kDimColors[4] = {CColor(75, 0, 0), CColor(0, 75, 0), CColor(0, 0, 75), CColor(75, 75, 75)};
const CColor kSelectedColors[4] = {CColor(150, 0, 0), CColor(0, 150, 0), CColor(0, 0, 150), CColor(150, 150, 150)};
}  // namespace

AutomationSmallCurveView::AutomationSmallCurveView(LumoBrakVInterface* instrument, int width, int height)
    : LumoScrollablePane(width, height, -1.0f, 1.0f, -1.0f, 1.0f, 0, 0, kNoBackground, kBlackCColor, kBlackCColor,
                         kBlackCColor, kBlackCColor, kBlackCColor),
      instrument_(instrument),
      services_(instrument != nullptr ? instrument->services() : nullptr) {
  // No scroll bars: the view shows its whole model rectangle.
  setHorizontalZoom(1.0f);
  setVerticalZoom(1.0f);
  // The plug-in's curve length, held to 1..kPoints.
  if (services_ != nullptr) length_ = std::clamp(static_cast<int>(services_->getMotionCurveLength()), 1, curves::kPoints);
  if (GuiInterface* gui = instrument != nullptr ? instrument->getGuiInterface() : nullptr) {
    for (int t = 0; t < curves::kTracks; ++t) {
      // A recorder notice means the curve data changed; a quantise notice changes how the curve is
      // drawn.
      gui->registerReceptor(curves::trackParameter(COURBE1_RECORDER, t), this);
      gui->registerReceptor(curves::trackParameter(COURBE1_QUANT, t), this);
    }
  }
  for (int t = 0; t < curves::kTracks; ++t) {
    // The divisions must be read before refresh, because refresh quantises with them.
    if (instrument_ != nullptr)
      divisions_[static_cast<std::size_t>(t)] =
          curves::divisionsOf(instrument_->getParameter(curves::trackParameter(COURBE1_QUANT, t)));
    refresh(t);
  }
  invalidate();
}

AutomationSmallCurveView::~AutomationSmallCurveView() = default;

const std::array<float, curves::kPoints>& AutomationSmallCurveView::copyOf(int track) const {
  // track & 3 keeps any int on one of the four copies; for example, track 5 reads copy 1.
  return copies_[static_cast<std::size_t>(track & 3)];
}

void AutomationSmallCurveView::refresh(int track) {
  auto& copy = copies_[static_cast<std::size_t>(track)];
  const float* curve = services_ != nullptr ? services_->getMotionCurveData(track) : nullptr;
  // With no plug-in or no curve, the copy reads all zero.
  if (curve == nullptr) {
    copy.fill(0.0f);
  } else {
    // Each point takes the value at the start of its step. For example, 8 divisions give a step of
    // 6, so points 0..5 all show point 0.
    const int step = curves::stepOf(divisions_[static_cast<std::size_t>(track)]);
    for (int i = 0; i < curves::kPoints; ++i) copy[static_cast<std::size_t>(i)] = curves::quantisedAt(curve, i, step);
  }
  invalidate();
}

void AutomationSmallCurveView::selectTrack(int track) {
  // The masked track is also handed to the instrument, so the large editor follows the same track.
  selected_ = track & 3;
  if (instrument_ != nullptr) instrument_->setSelectedMotionTrack(selected_);
  refresh(selected_);
}

void AutomationSmallCurveView::parameterChanged(int id, float value) {
  // A quantise change stores the track's new divisions before rebuilding its copy; a recorder
  // notice only rebuilds the copy.
  const int quantised = curves::trackOfParameter(id, COURBE1_QUANT);
  if (quantised >= 0) {
    divisions_[static_cast<std::size_t>(quantised)] = curves::divisionsOf(value);
    refresh(quantised);
    return;
  }
  const int recorded = curves::trackOfParameter(id, COURBE1_RECORDER);
  if (recorded >= 0) refresh(recorded);
}

bool AutomationSmallCurveView::onMouseDown(int x, int y, int buttons) {
  if (!isEnabled()) return false;
  // A click is consumed even without an instrument; the view itself does not change.
  if (instrument_ != nullptr) instrument_->setParameter(kOpenEditorId, 1.0f);
  return true;
}

// ---- drawing ----

void AutomationSmallCurveView::paint(CDrawContext* context, int ox, int oy) {
  drawClipped(context, ox, oy, CRect(ox, oy, ox + width_, oy + height_));
}

void AutomationSmallCurveView::drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) {
  const CRect whole(ox, oy, ox + width_, oy + height_);
  // The clipped part of the view is filled with the background before the pane draws the curves.
  context->setFillColor(backgroundColor());
  context->setFrameColor(backgroundColor());
  CRect inside = whole;
  inside.bound(area);
  if (!inside.isEmpty()) context->drawRect(inside, kDrawFilledAndStroked);
  // The curves come from paintContent. The veil drawn after them is taken from the view's own
  // place in the parent's picture, so it lines up with what surrounds the view.
  LumoScrollablePane::drawClipped(context, ox, oy, area);
  // A veil of the panel's picture over the curves.
  if (parent_ != nullptr && !inside.isEmpty())
    parent_->drawBackground(context, inside, CPoint(x_ + inside.left - ox, y_ + inside.top - oy), 60);
}

void AutomationSmallCurveView::visibleRange(float& from, float& to) const {
  // The range starts inverted (from 1, to -1), so the first finite marker of any track sets each
  // end.
  from = 1.0f;
  to = -1.0f;
  const float* markers = services_ != nullptr ? services_->getMotionMarkers() : nullptr;
  for (int t = 0; t < curves::kTracks; ++t) {
    float start = -1.0f;
    float stop = 1.0f;
    if (markers != nullptr) {
      // The marker array holds the four starts, then the four stops.
      start = markers[t];
      stop = markers[curves::kTracks + t];
    } else if (instrument_ != nullptr) {
      start = instrument_->getParameter(curves::trackParameter(COURBE1_START, t));
      stop = instrument_->getParameter(curves::trackParameter(COURBE1_STOP, t));
    }
    // Non-finite markers are skipped, and the others are held to -1..1 before they widen the
    // range. For example, starts -0.5 and 0.2 with stops 0.6 and 0.9 give -0.5..0.9.
    if (std::isfinite(start)) from = std::min(from, std::max(start, -1.0f));
    if (std::isfinite(stop)) to = std::max(to, std::min(stop, 1.0f));
  }
  // No span to show (markers crossed or all at one place): the whole curve.
  if (!(to > from)) {
    from = -1.0f;
    to = 1.0f;
  }
}

float AutomationSmallCurveView::valueAtFraction(int track, float index) const {
  const auto& copy = copies_[static_cast<std::size_t>(track)];
  // index is a fractional point. A whole number reads the quantised copy. Otherwise the raw curve
  // is interpolated between the points on either side: 10.25 gives curve[10] + 0.25 × (curve[11] −
  // curve[10]).
  const float held = std::clamp(index, 0.0f, static_cast<float>(curves::kLastPoint));
  const int below = static_cast<int>(held);
  if (static_cast<float>(below) == held) return copy[static_cast<std::size_t>(below)];
  const float* curve = services_ != nullptr ? services_->getMotionCurveData(track) : nullptr;
  if (curve == nullptr) return 0.0f;
  const int above = std::min(below + 1, curves::kLastPoint);
  const float part = held - static_cast<float>(below);
  return curve[below] + (curve[above] - curve[below]) * part;
}

void AutomationSmallCurveView::paintContent(float xLeft, float xRight, float yBottom, float yTop, int width,
                                            int height) {
  setLineWidth(2);
  float a = -1.0f;
  float b = 1.0f;
  visibleRange(a, b);
  const int columns = std::max(1, width);
  // There are five passes: the four tracks, then the selected track again so that it ends on top.
  const int order[5] = {0, 1, 2, 3, selected_};
  for (int pass = 0; pass < 5; ++pass) {
    const int t = order[pass];
    const float* curve = services_ != nullptr ? services_->getMotionCurveData(t) : nullptr;
    if (curve == nullptr) continue;
    const int step = curves::stepOf(divisions_[static_cast<std::size_t>(t)]);
    // The line starts at the left edge with the value at the range's left end, (a + 1) / 2 × 383
    // as a fractional point. For example, a = -1 gives point 0 and a = 0 gives 191.5.
    moveTo(-1.0f, valueAtFraction(t, (a + 1.0f) / 2.0f * 383.0f));
    // The selected track is bright in both of its passes; the other tracks are dim.
    setFrameColor(pass == 4 || (pass < 4 && t == selected_) ? kSelectedColors[t] : kDimColors[t]);
    for (int j = 0; j < columns; ++j) {
      // x samples the shown range a..b at column j, while shownX spreads the columns over the full
      // -1..1 width. With a = -0.5, b = 0.5 and 100 columns, column 50 reads x = 0.
      const float x = static_cast<float>(j) * (b - a) / static_cast<float>(columns) + a;
      const float shownX = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(std::max(1, columns - 1));
      lineTo(shownX, curves::quantisedAt(curve, curves::indexOf(x), step));
    }
    // Trails are drawn in every pass, so the selected track's trails are drawn twice.
    drawTrails(t, a, b);
  }
  setLineWidth(1);
}

void AutomationSmallCurveView::drawTrails(int track, float from, float to) {
  const float* history = services_ != nullptr ? services_->getMotionPlayHistory(track) : nullptr;
  const float* curve = services_ != nullptr ? services_->getMotionCurveData(track) : nullptr;
  if (curve == nullptr) return;
  const int step = curves::stepOf(divisions_[static_cast<std::size_t>(track)]);
  const float span = to - from;
  // A curve x in the shown range, stretched over the view.
  auto shownX = [&](int p) { return curves::xOf(p) * 2.0f / span - 2.0f * from / span - 1.0f; };
  auto at = [&](int p) { return curves::quantisedAt(curve, p, step); };
  CColor color;
  curves::walkTrails(
      history,
      [&](int p) {
        // Each voice's trail starts again at the track's full trail colour, and every step after
        // that darkens it.
        color = AutomationBigCurveEdit::kTrailColors[track];
        setFrameColor(color);
        moveTo(shownX(p), at(p));
      },
      [&](int p) { moveTo(shownX(p), at(p)); }, [&](int i) { lineTo(shownX(i), at(i)); },
      [&] {
        AutomationBigCurveEdit::dimTrailColor(color);
        setFrameColor(color);
      });
}
