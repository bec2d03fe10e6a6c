/*
 * Edits one track's motion curve at a time inside a curve pane, together with that track's loop
 * start and stop markers. A press brings the track, the quantisation and the markers up to date,
 * then either grabs the nearer marker or starts a stroke on a working copy of the sound's curve.
 * Drags write that copy directly (free drawing, eraser) or a preview (line, parable, noise, sine,
 * square). The release copies the preview's span into the copy, stores it, and writes a dragged
 * marker back as a parameter. Painting draws the quantised curve, the highlighted preview, the
 * play trails, the shade outside the loop and the markers, in that order.
 */
#include "editor/curves/AutomationBigCurveEdit.h"

#include <algorithm>
#include <cmath>

#include "editor/LumoBrakVInterface.h"
#include "editor/tables/PopupLayouts.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/model/ParameterIds.h"
#include "widgets/BitmapCache.h"
#include "widgets/GuiInterface.h"

using namespace lumo::plugin;

namespace curves = lumo::editor::curves;

namespace {
using curves::trackOfParameter;
// Compilation stops unless the first two tracks' recorder ids lie exactly kTrackIdStride apart.
static_assert(COURBE2_RECORDER - COURBE1_RECORDER == curves::kTrackIdStride, "the tracks' ids lie 12 apart");
float heldMarker(float m, float fallback) { return std::isfinite(m) ? std::clamp(m, -1.0f, 1.0f) : fallback; }
const CColor kMarkerColor(200, 200, 200, 200);
}  // namespace

// Both colour tables are indexed by currentTrack(), so the track must lie in 0–3: dark curve
// colours here, bright trail colours below.
const CColor AutomationBigCurveEdit::kCurveColors[4] = {CColor(100, 0, 0), CColor(0, 100, 0), CColor(0, 0, 100),
                                                        CColor(100, 100, 100)};
const CColor AutomationBigCurveEdit::kTrailColors[4] = {CColor(255, 0, 0), CColor(0, 255, 0), CColor(0, 0, 255),
                                                        CColor(255, 255, 255)};

// Without an instrument, services_ is null, and every use below checks for that. Registering each
// track's recorder and quantisation ids is what lets parameterChanged hear them.
AutomationBigCurveEdit::AutomationBigCurveEdit(LumoBrakVInterface* instrument, int width, int height)
    : LumoACurvePane(width, height, 0, 0, kBlackCColor, kBlackCColor),
      instrument_(instrument),
      services_(instrument != nullptr ? instrument->services() : nullptr) {
  // One grid point per curve point.
  setGridCount(curves::kPoints);
  if (GuiInterface* gui = instrument != nullptr ? instrument->getGuiInterface() : nullptr) {
    for (int t = 0; t < curves::kTracks; ++t) {
      gui->registerReceptor(curves::trackParameter(COURBE1_RECORDER, t), this);
      gui->registerReceptor(curves::trackParameter(COURBE1_QUANT, t), this);
    }
  }
  // Placeholder loops used until refreshMarkers reads the real markers.
  for (int t = 0; t < curves::kTracks; ++t) {
    loopStarts[static_cast<std::size_t>(t)] = -0.99f;
    loopEnds[static_cast<std::size_t>(t)] = 0.99f;
  }
  // drawShade skips drawing while this bitmap is null.
  shade_ = BitmapCache::getBitmap(lumo::editor::tables::kCurveShade);
}

AutomationBigCurveEdit::~AutomationBigCurveEdit() = default;

// Subtracts 15 from each colour channel above 14 and leaves the others, so no channel wraps below
// zero. For example, 255 becomes 240, 15 becomes 0, and 14 stays 14. Alpha is unchanged.
void AutomationBigCurveEdit::dimTrailColor(CColor& color) {
  for (std::uint8_t* channel : {&color.red, &color.green, &color.blue})
    if (*channel > 14) *channel = static_cast<std::uint8_t>(*channel - 15);
}

// While a stroke is open, this returns the working copy, so unsaved edits show. Otherwise it
// returns the sound's data, or null when there are no services or no data.
const float* AutomationBigCurveEdit::curve() const {
  if (editing_) return working_.data();
  return services_ != nullptr ? services_->getMotionCurveData(currentTrack()) : nullptr;
}

// The first call of a stroke copies kPoints values from the sound and records the track, so the
// store goes to the track that was edited even if the selection changes. Later calls return the
// same copy. It returns null when there is nothing to copy, and callers then skip editing.
float* AutomationBigCurveEdit::editedCurve() {
  if (!editing_) {
    const float* sound = services_ != nullptr ? services_->getMotionCurveData(currentTrack()) : nullptr;
    if (sound == nullptr) return nullptr;
    std::copy(sound, sound + curves::kPoints, working_.begin());
    editing_ = true;
    edited_ = false;
    editedTrack_ = currentTrack();
  }
  return working_.data();
}

// Writes back only if something changed the copy, but it always closes the stroke, so curve()
// reads the sound again afterwards.
void AutomationBigCurveEdit::storeEditedCurve() {
  if (editing_ && edited_ && services_ != nullptr) services_->storeMotionCurve(editedTrack_, working_.data());
  editing_ = false;
  edited_ = false;
}

void AutomationBigCurveEdit::followSelectedTrack() {
  // The selected motion track's low two bits choose the marker set. For example, 5 gives 1.
  if (instrument_ != nullptr) setMarkerSet(instrument_->selectedMotionTrack() & 3);
}

float AutomationBigCurveEdit::startMarker() const { return loopStarts[static_cast<std::size_t>(currentTrack())]; }
float AutomationBigCurveEdit::stopMarker() const { return loopEnds[static_cast<std::size_t>(currentTrack())]; }

// Without an instrument, the track's divisions keep their last value.
void AutomationBigCurveEdit::readDivisions() {
  const int t = currentTrack();
  if (instrument_ != nullptr)
    divisions_[static_cast<std::size_t>(t)] = curves::divisionsOf(instrument_->getParameter(curves::trackParameter(COURBE1_QUANT, t)));
}

// While a marker is being dragged, the dragged values are kept rather than re-read. In every case,
// both markers end on the track's quantisation grid.
void AutomationBigCurveEdit::refreshMarkers() {
  const int t = currentTrack();
  auto& start = loopStarts[static_cast<std::size_t>(t)];
  auto& stop = loopEnds[static_cast<std::size_t>(t)];
  if (grabbedMarker_ == -1) {
    // The plug-in's markers when it hands them out, else the sound's own.
    const float* markers = services_ != nullptr ? services_->getMotionMarkers() : nullptr;
    if (markers != nullptr) {
      start = heldMarker(markers[t], -1.0f);
      // In the plug-in's array, the starts occupy the first kTracks slots and the stops the next
      // kTracks.
      stop = heldMarker(markers[curves::kTracks + t], 1.0f);
    } else if (instrument_ != nullptr) {
      start = heldMarker(instrument_->getParameter(curves::trackParameter(COURBE1_START, t)), -1.0f);
      stop = heldMarker(instrument_->getParameter(curves::trackParameter(COURBE1_STOP, t)), 1.0f);
    }
  }
  const int q = divisions_[static_cast<std::size_t>(t)];
  start = curves::snapMarker(start, q);
  stop = curves::snapMarker(stop, q);
}

void AutomationBigCurveEdit::resetView(float xMin, float xMax, float yMin, float yMax, int track) {
  // The tool is cancelled before the range changes, so no half-finished stroke is drawn against
  // the new range.
  setMarkerSet(track & 3);
  cancelTool();
  setRange(xMin, xMax, yMin, yMax);
  // The editor has no scroll bars: it always shows the whole curve.
  setHorizontalZoom(1.0f);
  trackChanged();
  curveEdited();
}

int AutomationBigCurveEdit::segmentLow() const { return curves::indexOf(segmentLeftX_); }
int AutomationBigCurveEdit::segmentHigh() const { return curves::indexOf(segmentRightX_); }

// ---- mouse ----

bool AutomationBigCurveEdit::onPaneMouseDown(float x, float y, int buttons) {
  // All of this happens before the base class reads the press, so its marker-grab test sees the
  // current track's markers.
  followSelectedTrack();
  readDivisions();
  refreshMarkers();
  LumoACurvePane::onPaneMouseDown(x, y, buttons);
  grabbedMarker_ = -1;
  if (isMarkerGrabbed()) {
    const int t = currentTrack();
    auto& start = loopStarts[static_cast<std::size_t>(t)];
    auto& stop = loopEnds[static_cast<std::size_t>(t)];
    // The nearer marker wins, and ties go to the start. For example, with start -0.5, stop 0.5 and
    // x 0.2: ds is 0.3 and dl is 0.7, so the stop is grabbed and moves to max(0.2, -0.5) = 0.2.
    const float ds = std::fabs(x - stop);
    const float dl = std::min(std::fabs(x - start), 10000.0f);
    if (ds < dl) {
      grabbedMarker_ = 1;
      stop = std::max(x, start);
    } else {
      grabbedMarker_ = 0;
      start = std::min(x, stop);
    }
  }
  // A stroke edits a copy of the sound's curve, stored at the release.
  storeEditedCurve();
  editedCurve();
  lastX_ = pressX_ = x;
  lastY_ = pressY_ = y;
  return true;
}

bool AutomationBigCurveEdit::onPaneMouseDrag(float x, float y, int buttons) {
  // A marker drag never edits the curve and keeps the markers at least 0.01 apart. For example,
  // with the stop at 0.3, dragging the start to 0.35 leaves it at 0.29.
  if (isMarkerGrabbed()) {
    const int t = currentTrack();
    auto& start = loopStarts[static_cast<std::size_t>(t)];
    auto& stop = loopEnds[static_cast<std::size_t>(t)];
    if (grabbedMarker_ == 0) start = std::min(x, stop - 0.01f);
    if (grabbedMarker_ == 1) stop = std::max(x, start + 0.01f);
    return true;
  }
  // The segment is ordered left to right whatever the drag's direction. For example, a press at
  // 0.4 dragged to -0.2 gives left -0.2 and right 0.4.
  const bool pressLeft = pressX_ <= x;
  segmentLeftX_ = pressLeft ? pressX_ : x;
  segmentLeftY_ = pressLeft ? pressY_ : y;
  segmentRightX_ = pressLeft ? x : pressX_;
  segmentRightY_ = pressLeft ? y : pressY_;
  const int l = segmentLow();
  const int h = segmentHigh();
  float* points = editedCurve();
  switch (getTool()) {
    case kFreeDrawing:
      // A zero-width segment makes segmentLow equal segmentHigh, so the release copies no preview
      // over the drawn points.
      segmentLeftX_ = segmentRightX_ = 0.0f;
      if (points != nullptr && lastX_ != x) {
        // Into the stroke's curve, from the last pointer position.
        edited_ = true;
        // lineRule is always given a left-to-right pair. The touched points, plus one beyond,
        // capped at kLastPoint, are then clamped to [-1, 1].
        const bool fromLast = lastX_ < x;
        const float ax = fromLast ? lastX_ : x, ay = fromLast ? lastY_ : y;
        const float bx = fromLast ? x : lastX_, by = fromLast ? y : lastY_;
        curves::lineRule(points, ax, ay, bx, by);
        const int last = std::min(curves::indexOf(bx) + 1, curves::kLastPoint);
        for (int i = curves::indexOf(ax); i <= last; ++i) points[i] = std::clamp(points[i], -1.0f, 1.0f);
      }
      lastX_ = x;
      lastY_ = y;
      break;
    case kEraser:
      segmentLeftX_ = segmentRightX_ = 0.0f;
      eraseBetween(x, y);
      lastX_ = x;
      lastY_ = y;
      break;
    case kLine:
      setBusy(true);
      // Segment tools write only the preview; the release copies it into the curve. Marking the
      // pane busy makes drawCurve show the preview highlighted.
      curves::lineRule(preview_.data(), segmentLeftX_, segmentLeftY_, segmentRightX_, segmentRightY_);
      break;
    case kParable:
      setBusy(true);
      curves::exponentialRule(preview_.data(), l, h, y, steepness_);
      break;
    case kParableBending: {
      // Bending reuses the segment and the height saved at the last release. The pointer's y sets
      // the steepness: y -1 gives 0, which is replaced by 0.001; y 0 gives 12.5; y 1 gives 25.
      segmentLeftX_ = storedLeftX_;
      segmentRightX_ = storedRightX_;
      const float k = (y + 1.0f) * 12.5f;
      steepness_ = k > 0.0f ? k : 0.001f;
      curves::exponentialRule(preview_.data(), segmentLow(), segmentHigh(), releaseY_, steepness_);
      break;
    }
    case kNoise:
      setBusy(true);
      // Noise is built from the curve's current points and the stored seed.
      if (points != nullptr) curves::noiseRule(preview_.data(), points, l, h, y, noiseSeed_);
      break;
    case kSine:
      setBusy(true);
      curves::sineRule(preview_.data(), l, h, y);
      break;
    case kSquare:
      setBusy(true);
      curves::squareRule(preview_.data(), l, h, y);
      break;
    default: break;
  }
  return true;
}

// Does nothing without a copy or when x equals lastX_. Otherwise it zeroes from the lower index to
// one past the higher, capped at kLastPoint. For example, indices 10 and 13 zero points 10 to 14.
void AutomationBigCurveEdit::eraseBetween(float x, float y) {
  float* points = editedCurve();
  if (points == nullptr || x == lastX_) return;
  edited_ = true;
  const int from = curves::indexOf(std::min(x, lastX_));
  const int to = std::min(curves::indexOf(std::max(x, lastX_)) + 1, curves::kLastPoint);
  std::fill(points + from, points + to + 1, 0.0f);
}

bool AutomationBigCurveEdit::onPaneMouseUp(float x, float y, int buttons) {
  // The track is followed again so that the marker and recorder writes below go to the shown
  // track.
  followSelectedTrack();
  const int t = currentTrack();
  // The segment and the release point are saved for a later kParableBending drag.
  storedLeftX_ = segmentLeftX_;
  storedRightX_ = segmentRightX_;
  releaseX_ = x;
  releaseY_ = y;
  // The tool's result becomes the sound's curve: points l .. h - 1.
  if (float* points = editedCurve()) {
    const int l = segmentLow();
    const int h = segmentHigh();
    // Only segment tools leave l < h; free drawing and the eraser zeroed the segment, so nothing
    // is copied for them.
    for (int i = l; i < h; ++i) points[i] = std::clamp(preview_[static_cast<std::size_t>(i)], -1.0f, 1.0f);
    if (l < h) edited_ = true;
  }
  storeEditedCurve();
  if (getTool() == kParableBending) steepness_ = 1.0f;
  // refreshMarkers here keeps the dragged value, since grabbedMarker_ is still set, and only snaps
  // it.
  if (grabbedMarker_ != -1 && instrument_ != nullptr) {
    // The marker as shown (on the quantisation's grid) is the one the sound keeps.
    refreshMarkers();
    const float marker = grabbedMarker_ == 0 ? startMarker() : stopMarker();
    instrument_->setParameter(curves::trackParameter(grabbedMarker_ == 0 ? COURBE1_START : COURBE1_STOP, t), marker);
  }
  // The press state is cleared before the base class runs.
  segmentLeftX_ = segmentRightX_ = 0.0f;
  pressX_ = pressY_ = 0.0f;
  grabbedMarker_ = -1;
  // Clears the grab and busy flags and moves the Parable to its next phase.
  LumoACurvePane::onPaneMouseUp(x, y, buttons);
  // The track's recorder parameter is set to 1 after every release, whether or not anything
  // changed.
  if (instrument_ != nullptr) instrument_->setParameter(curves::trackParameter(COURBE1_RECORDER, t), 1.0f);
  return true;
}

// ---- receptor ----

void AutomationBigCurveEdit::parameterChanged(int id, float value) {
  // A negative result means the id is not a recorder id. A recorder change on another track is
  // ignored, and the return skips the quantisation test.
  const int recorded = trackOfParameter(id, COURBE1_RECORDER);
  if (recorded >= 0) {
    if (recorded == currentTrack()) {
      trackChanged();
      invalidate();
    }
    return;
  }
  // A quantisation change on any track re-snaps the shown markers and repaints.
  if (trackOfParameter(id, COURBE1_QUANT) >= 0) {
    refreshMarkers();
    invalidate();
  }
}

// ---- drawing ----

void AutomationBigCurveEdit::paintContent(float xLeft, float xRight, float yBottom, float yTop, int width,
                                          int height) {
  followSelectedTrack();
  // A track change is noticed by comparing with the last painted track, so views switch even
  // without a mouse event.
  if (currentTrack() != lastPaintedTrack_) {
    lastPaintedTrack_ = currentTrack();
    trackChanged();
    curveEdited();
  }
  setFillColor(backgroundColor());
  drawCurve(xLeft, xRight);
}

// The path runs quantised up to index i1, then through the preview from i1 to i2 while busy or
// bending, then quantised from i2 to the end. With no segment, both indices coincide and the two
// quantised runs meet there.
void AutomationBigCurveEdit::drawCurve(float xLeft, float xRight) {
  const int t = currentTrack();
  readDivisions();
  refreshMarkers();
  const float* points = curve();
  if (points == nullptr) return;
  // The step comes from the track's divisions and is used for every quantisedAt call here and in
  // drawTrails.
  const int step = curves::stepOf(divisions_[static_cast<std::size_t>(t)]);
  const CColor& color = kCurveColors[t];
  setNormalColor(color);
  const int i1 = segmentLow();
  const int i2 = segmentHigh();
  setLineWidth(1);
  setFrameColor(color);
  moveTo(-1.0f, points[0]);
  for (int j = 0; j <= i1; ++j) lineTo(curves::xOf(j), curves::quantisedAt(points, j, step));
  if ((isBusy() || getTool() == kParableBending) && i2 >= i1) {
    setFrameColor(highlightColor());
    for (int j = i1; j <= i2; ++j) lineTo(curves::xOf(j), preview_[static_cast<std::size_t>(j)]);
  }
  setFrameColor(color);
  for (int j = i2; j < curves::kPoints; ++j) lineTo(curves::xOf(j), curves::quantisedAt(points, j, step));
  drawTrails(points, step);
  drawShade();
  drawMarkers();
}

// History may be null. The first callback resets the colour to the track's bright trail colour and
// draws a 3-pixel dot; the last dims it by 15 per channel, so the segments drawn after each
// dimming grow darker.
void AutomationBigCurveEdit::drawTrails(const float* points, int step) {
  const float* history = services_ != nullptr ? services_->getMotionPlayHistory(currentTrack()) : nullptr;
  CColor color;
  auto at = [&](int p) { return curves::quantisedAt(points, p, step); };
  curves::walkTrails(
      history,
      [&](int p) {
        color = kTrailColors[currentTrack()];
        setFrameColor(color);
        setFillColor(color);
        drawMarker(curves::xOf(p), at(p), 3, true);
        moveTo(curves::xOf(p), at(p));
      },
      [&](int p) { moveTo(curves::xOf(p), at(p)); }, [&](int i) { lineTo(curves::xOf(i), at(i)); },
      [&] {
        AutomationBigCurveEdit::dimTrailColor(color);
        setFrameColor(color);
      });
}

// A marker m maps to (m + 1) / 2 of the span (content width - 1). For example, a width of 401 puts
// a start of -0.5 at 100 pixels. The shade is blended at alpha 128 left of the start and right of
// the stop, with source offsets that keep its pattern aligned with the window.
void AutomationBigCurveEdit::drawShade() {
  CDrawContext* context = drawContext();
  if (context == nullptr || shade_ == nullptr) return;
  // The shade picture is as large as the editor's window: its part under
  // the editor starts at the editor's place in the window.
  const int left = drawOriginX();
  const int top = drawOriginY();
  const float span = static_cast<float>(contentWidth() - 1);
  const int bottom = top + contentHeight();
  const int startX = left + static_cast<int>((startMarker() + 1.0f) * 0.5f * span);
  const int stopOffset = static_cast<int>((stopMarker() + 1.0f) * 0.5f * span);
  const int stopX = left + stopOffset;
  const int right = left + static_cast<int>(span);
  if (startX > left) shade_->drawAlphaBlend(context, CRect(left, top, startX, bottom), CPoint(getX(), getY()), 128);
  if (right > stopX)
    shade_->drawAlphaBlend(context, CRect(stopX, top, right, bottom), CPoint(getX() + stopOffset, getY()), 128);
}

// Each marker is a full-height line with a small filled flag at the top pointing into the loop:
// 0.05 to the right for the start and to the left for the stop.
void AutomationBigCurveEdit::drawMarkers() {
  setFrameColor(kMarkerColor);
  setFillColor(kMarkerColor);
  const float start = startMarker();
  const float stop = stopMarker();
  moveTo(start, -1.0f);
  lineTo(start, 1.0f);
  const float startFlag[6] = {start, 1.0f, start, 0.9f, start + 0.05f, 1.0f};
  drawPolygon(startFlag, 3, true);
  moveTo(stop, -1.0f);
  lineTo(stop, 1.0f);
  const float stopFlag[6] = {stop, 1.0f, stop, 0.9f, stop - 0.05f, 1.0f};
  drawPolygon(stopFlag, 3, true);
}
