/*
 * Keeps the pad's six points in pad pixels, fed from their parameters and the client's live
 * cursor, and sends a dragged point's parameters back. Mouse-down picks a point, drag moves it
 * through moveGrabbed, and mouse-up lets go. Each paint pulls the live cursor, shifts the trail
 * and records the ring, and showsStale compares against exactly those values.
 */
#include "widgets/ADragableFormantGrid.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

namespace {
// Whole pixels of a 0..1 value; the slack keeps a value the pad itself sent
// (pixels / size) on its own pixel despite float rounding.
float toPixels(float value, int size) { return static_cast<float>(static_cast<int>(value * size + 1e-3f)); }
}  // namespace

ADragableFormantGrid::ADragableFormantGrid(const std::array<const SwitchDescriptor*, 7>& looks,
                                           InstrumentInterface* instrument, int padParameter,
                                           ADragableFormantGridClient* client)
    : looks_(looks), instrument_(instrument), padParameter_(padParameter), client_(client) {
  for (int k = 0; k < 14; ++k) ids_[k] = client_->parameterIdFor(k);
  for (int p = 0; p < kPoints; ++p) {
    const int xId = xParameterOf(p);
    x_pos_[p] = toPixels(instrument_->getParameter(xId), kMaxX);
    y_pos_[p] = toPixels(instrument_->getParameter(xId + 1), kMaxY);
  }
  // The trail starts at the cursor, so no trail line is drawn and showsStale finds no trail to
  // catch up.
  trailX_.fill(x_pos_[kCursor]);
  trailY_.fill(y_pos_[kCursor]);
  if (GuiInterface* gui = instrument_->getGuiInterface()) {
    gui->registerReceptor(ids_[0], this);
    gui->registerReceptor(padParameter_, this);
    for (int k = 1; k <= 12; ++k) gui->registerReceptor(ids_[k], this);
  }
  padLearnable_ = instrument_->isParameterLearnable(padParameter_);
  width_ = looks_[0]->frameWidth;
  height_ = looks_[0]->frameHeight;
}

void ADragableFormantGrid::parameterChanged(int id, float value) {
  // The repaint notice comes at every idle: the pad repaints only when the
  // cursor it follows moved, its trail is still catching up or its ring grew.
  if (id == ids_[0] && id != padParameter_ && !showsStale()) return;
  for (int k = 1; k <= 12; ++k) {
    if (ids_[k] != id) continue;
    // Ids 1..10 map to vowel points: k = 4 gives point (4 - 1) / 2 = 1 and, being even, its y; 11
    // and 12 are the cursor's x and y.
    const int point = k <= 10 ? (k - 1) / 2 : kCursor;
    const bool isX = k <= 10 ? (k % 2) == 1 : k == 11;
    if (isX) x_pos_[point] = toPixels(value, kMaxX);
    else y_pos_[point] = toPixels(value, kMaxY);
  }
  invalidate();
}

bool ADragableFormantGrid::onMouseDown(int x, int y, int buttons) {
  if (grabbed_ < 0) {
    // Searching from the cursor down means the cursor, then the higher-numbered vowel, wins where
    // boxes overlap; the open bounds make a hit box 15 pixels wide.
    for (int p = kCursor; p >= 0; --p) {
      const float cx = x_pos_[p];
      const float cy = y_pos_[p];
      if (x > cx - kBoxHalf && x < cx + kBoxHalf && y > cy - kBoxHalf && y < cy + kBoxHalf) {
        grabbed_ = p;
        // The grab offset keeps the point's centre from jumping to the pointer.
        grabX_ = static_cast<int>(cx) - x;
        grabY_ = static_cast<int>(cy) - y;
        break;
      }
    }
    // Empty pad: the cursor jumps to the pointer.
    if (grabbed_ < 0) grabbed_ = kCursor;
  }
  moveGrabbed(x, y);
  return true;
}

bool ADragableFormantGrid::onMouseDrag(int x, int y, int buttons) {
  if (grabbed_ >= 0) moveGrabbed(x, y);
  return true;
}

bool ADragableFormantGrid::onMouseUp(int x, int y, int buttons) {
  grabbed_ = -1;
  grabX_ = 0;
  grabY_ = 0;
  return true;
}

void ADragableFormantGrid::moveGrabbed(int x, int y) {
  // Clamped to the pad: a pointer at 120 with a grab offset of -3 gives 117, then 109, sent as
  // 1.0.
  const int cx = std::clamp(x + grabX_, 0, kMaxX);
  const int cy = std::clamp(y + grabY_, 0, kMaxY);
  x_pos_[grabbed_] = static_cast<float>(cx);
  y_pos_[grabbed_] = static_cast<float>(cy);
  const int xId = xParameterOf(grabbed_);
  instrument_->setParameter(xId, static_cast<float>(cx) / kMaxX);
  instrument_->setParameter(xId + 1, static_cast<float>(cy) / kMaxY);
  instrument_->setParameter(ids_[13], 0.0f);
  invalidate();
}

ADragableFormantGrid::Ring ADragableFormantGrid::ringFor(float amount) {
  // Amount 0.5 gives rx 56 and ry 50 (0.9 × 56 = 50.4, cut).
  return Ring{static_cast<int>(112.0f * amount), static_cast<int>(0.9f * 112.0f * amount)};
}

bool ADragableFormantGrid::showsStale() const {
  float cx = 0.0f;
  float cy = 0.0f;
  // paint stores the cursor unrounded as cx * kMaxX, so the exact comparison fires only when the
  // live cursor has moved.
  if (client_->getPointPosition(kCursor, &cx, &cy) && (cx * kMaxX != x_pos_[kCursor] || cy * kMaxY != y_pos_[kCursor]))
    return true;
  for (int i = 0; i < kTrail; ++i) {
    if (trailX_[i] != x_pos_[kCursor] || trailY_[i] != y_pos_[kCursor]) return true;
  }
  float amount = 0.0f;
  client_->getCursorAmount(&amount);
  const Ring ring = ringFor(amount);
  // drawnRing_ starts at -1, so before the first paint a non-negative amount always counts as a
  // change.
  return ring.rx != drawnRing_.rx || ring.ry != drawnRing_.ry;
}

int ADragableFormantGrid::backgroundFrame() const {
  const int count = std::max(1, looks_[0]->positionCount);
  // With 4 frames, a value of 0.6 picks frame 2, and 1.0 would give 4, clamped to 3.
  const int frame = static_cast<int>(static_cast<float>(count) * instrument_->getParameter(padParameter_));
  return std::clamp(frame, 0, count - 1);
}

void ADragableFormantGrid::paint(CDrawContext* context, int ox, int oy) {
  const SwitchDescriptor* pad = looks_[0];
  pad->strip->draw(context, CRect(ox, oy, ox + width_, oy + height_), CPoint(0, backgroundFrame() * pad->frameHeight));
  for (int p = 0; p < 5; ++p) {
    const int left = ox + static_cast<int>(x_pos_[p]) - kBoxHalf;
    const int top = oy + static_cast<int>(y_pos_[p]) - kBoxHalf;
    looks_[1 + p]->strip->drawTransparent(context, CRect(left, top, left + 2 * kBoxHalf, top + 2 * kBoxHalf));
  }
  float cx = 0.0f;
  float cy = 0.0f;
  if (client_->getPointPosition(kCursor, &cx, &cy)) {
    x_pos_[kCursor] = cx * kMaxX;
    y_pos_[kCursor] = cy * kMaxY;
  }
  // The oldest trail point drops off and the cursor is appended; the red line runs from the oldest
  // kept point to the cursor, so once the cursor stops, the line shrinks to nothing by the sixth
  // repaint.
  std::rotate(trailX_.begin(), trailX_.begin() + 1, trailX_.end());
  std::rotate(trailY_.begin(), trailY_.begin() + 1, trailY_.end());
  trailX_[kTrail - 1] = x_pos_[kCursor];
  trailY_[kTrail - 1] = y_pos_[kCursor];
  context->setFrameColor(CColor(255, 0, 0));
  context->setLineWidth(4);
  context->drawLine(CPoint(ox + static_cast<int>(trailX_[0]), oy + static_cast<int>(trailY_[0])),
                    CPoint(ox + static_cast<int>(x_pos_[kCursor]), oy + static_cast<int>(y_pos_[kCursor])));
  float amount = 0.0f;
  client_->getCursorAmount(&amount);
  drawnRing_ = ringFor(amount);
  const int rx = drawnRing_.rx;
  const int ry = drawnRing_.ry;
  context->setFrameColor(CColor(127, 0, 0));
  context->setLineWidth(1);
  // The ring is centred on (55, 48), the middle of the 110 x 96 pad.
  context->drawEllipse(CRect(ox + 55 - rx, oy + 48 - ry, ox + 55 + rx, oy + 48 + ry), kDrawStroked);
}
