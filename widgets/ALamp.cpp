/*
 * Shows a lamp state as one frame of a strip and holds a switch-off back until 100 ms after the
 * latest switch-on; idle completes a deferred switch-off.
 */
#include "widgets/ALamp.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "widgets/WidgetDescriptors.h"

ALamp::ALamp(const SwitchDescriptor* look) : look_(look) {
  width_ = look->frameWidth;
  height_ = look->frameHeight;
}

void ALamp::setState(int state) {
  const std::int64_t now = timeMs();
  // Every non-zero call renews the deadline, even when the state is unchanged. For example, a lamp
  // switched on at 1000 ms and off at 1040 ms goes dark at the first idle after 1100 ms.
  if (state != 0) {
    pendingOff_ = false;
    switchOffTime_ = now + kMinimumLitMs;
  }
  if (state == state_) return;
  if (state != 0) {
    state_ = state;
    invalidate();
  } else if (now > switchOffTime_) {
    state_ = 0;
    invalidate();
  } else {
    pendingOff_ = true;
  }
}

void ALamp::idle() {
  if (pendingOff_ && timeMs() > switchOffTime_) {
    pendingOff_ = false;
    state_ = 0;
    invalidate();
  }
}

void ALamp::paint(CDrawContext* context, int ox, int oy) {
  const int count = std::max(1, look_->positionCount);
  const int frame = std::clamp(look_->reversed ? count - state_ - 1 : state_, 0, count - 1);
  const CRect rect(ox, oy, ox + width_, oy + height_);
  const CPoint source(0, frame * height_);
  if (look_->transparent) look_->strip->drawTransparent(context, rect, source);
  else look_->strip->draw(context, rect, source);
}
