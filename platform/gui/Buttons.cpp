// The picture-strip controls: kick button, on/off button and movie bitmap.

#include <cmath>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CKickButton.h"
#include "platform/gui/CMovieBitmap.h"
#include "platform/gui/COnOffButton.h"

namespace {
void drawFrame(CView& view, CDrawContext* context, CBitmap* strip, const CPoint& offset, long frame, CCoord height) {
  if (strip == nullptr) return;
  // Selects one frame of a vertical strip by moving the source offset down frame x height rows:
  // with height 20, frame 1 starts at offset.v + 20.
  const CPoint from(offset.h, offset.v + static_cast<CCoord>(frame) * height);
  // A transparent view draws through the colour key; other views copy the pixels.
  if (view.getTransparency()) strip->drawTransparent(context, view.getViewSize(), from);
  else strip->draw(context, view.getViewSize(), from);
}
}  // namespace

// ---- CKickButton ----

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset) {}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons) {
  // Only the left button presses the button; any other click is left to others.
  if ((buttons & kLButton) == 0) return kMouseEventNotHandled;
  // The gesture opens before the value moves to max, so the listener sees the change inside it.
  // onMouseUp sends the min and closes the gesture.
  beginEdit();
  setValue(getMax());
  valueChanged();
  return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons) {
  // The release has no button check, so whatever ends the press returns the value to min.
  setValue(getMin());
  valueChanged();
  endEdit();
  return kMouseEventHandled;
}

void CKickButton::draw(CDrawContext* context) {
  // Frame 1, the pressed picture, shows while the value is past halfway.
  drawFrame(*this, context, background_, offset_, getValueNormalized() > 0.5f ? 1 : 0, getHeight());
}

// ---- COnOffButton ----

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style)
    : CControl(size, listener, tag, background) {}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons) {
  if ((buttons & kLButton) == 0) return kMouseEventNotHandled;
  beginEdit();
  // Toggles the value: above half goes to min, otherwise to max. The whole gesture happens inside
  // this one click.
  setValue(getValueNormalized() > 0.5f ? getMin() : getMax());
  valueChanged();
  endEdit();
  // No tracking, so the button receives no moves or release for this press.
  return kMouseDownHandledNoTracking;
}

void COnOffButton::draw(CDrawContext* context) {
  drawFrame(*this, context, background_, CPoint(), getValueNormalized() > 0.5f ? 1 : 0, getHeight());
}

// ---- CMovieBitmap ----

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps_(subPixmaps < 1 ? 1 : subPixmaps),
      heightOfOneImage_(heightOfOneImage),
      offset_(offset) {}

long CMovieBitmap::currentFrame() const {
  // Rounds to the nearest frame. With 5 frames and a normalized value of 0.6, 0.6 x 4 = 2.4 gives
  // frame 2, and 1.0 gives frame 4, the last. With a single frame the result is always 0.
  return std::lround(getValueNormalized() * static_cast<float>(subPixmaps_ - 1));
}

void CMovieBitmap::draw(CDrawContext* context) {
  drawFrame(*this, context, background_, offset_, currentFrame(), heightOfOneImage_);
}
