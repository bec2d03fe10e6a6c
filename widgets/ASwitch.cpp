/*
 * Shows a parameter as one frame of a film strip and sets the parameter from clicks. The frame is
 * computed from the parameter at each paint, so parameterChanged only invalidates.
 */
#include "widgets/ASwitch.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

ASwitch::ASwitch(const SwitchDescriptor* look, InstrumentInterface* instrument, int parameter, bool learnable)
    : AAssignableComponent(learnable),
      look_(look),
      instrument_(instrument),
      parameter_(parameter),
      parameterLearnable_(instrument != nullptr && instrument->isParameterLearnable(parameter)) {
  width_ = look->frameWidth;
  height_ = look->frameHeight;
  if (instrument_ != nullptr) {
    if (GuiInterface* gui = instrument_->getGuiInterface()) gui->registerReceptor(parameter_, this);
  }
}

// Scales the value by n and truncates: with 4 positions, 0.6 gives 2 and 1.0 gives 4, clamped to
// 3. A positionCount below 1 counts as 1.
int ASwitch::getPosition() const {
  const int n = std::max(1, look_->positionCount);
  const float value = instrument_ != nullptr ? instrument_->getParameter(parameter_) : 0.0f;
  return std::clamp(static_cast<int>(static_cast<float>(n) * value), 0, n - 1);
}

void ASwitch::refresh() {
  if (instrument_ != nullptr) parameterChanged(parameter_, instrument_->getParameter(parameter_));
}

void ASwitch::parameterChanged(int id, float value) { invalidate(); }

bool ASwitch::onMouseDown(int x, int y, int buttons) {
  if (!enabled_ || instrument_ == nullptr) return false;
  // In learn mode the click opens the learn window and leaves the value alone.
  if (learnable_ && instrument_->isLearning()) {
    instrument_->openLearnWindow(this, parameter_);
    instrument_->startLearning(parameter_);
    return true;
  }
  const int n = std::max(1, look_->positionCount);
  if (look_->clickMode == 0) {
    const int next = (getPosition() + 1) % n;
    // From position 3 of 4 this wraps to 0 and sends 0.125, the middle of its band.
    instrument_->setParameter(parameter_, static_cast<float>(next) / n + 0.5f / n);
  } else if (look_->clickMode == 1) {
    instrument_->setParameter(parameter_, static_cast<float>(y) / static_cast<float>(look_->frameHeight));
  }
  invalidate();
  notifyOperated(parameter_);
  return true;
}

void ASwitch::drawFrame(CDrawContext* context, int ox, int oy, int frame) {
  const CRect rect(ox, oy, ox + width_, oy + height_);
  if (parent_ != nullptr) parent_->drawBackground(context, rect, CPoint(x_, y_), 255);
  if (look_->overlay != nullptr && parent_ != nullptr) {
    // The overlay's frame matches the strip's and is then half covered by the background at alpha
    // 128.
    look_->overlay->drawTransparent(context, rect, CPoint(0, frame * height_));
    parent_->drawBackground(context, rect, CPoint(x_, y_), 128);
  }
}

void ASwitch::paint(CDrawContext* context, int ox, int oy) {
  if (!visible_) return;
  const int n = std::max(1, look_->positionCount);
  const int position = getPosition();
  // A reversed strip holds its frames last position first.
  int frame = look_->reversed ? n - position - 1 : position;
  drawFrame(context, ox, oy, frame);
  // The disabled frame, index n, follows the position frames; it applies to the strip only, since
  // the overlay already used the position frame.
  if (!enabled_ && look_->hasDisabledFrame) frame = n;
  const CRect rect(ox, oy, ox + width_, oy + height_);
  if (look_->transparent) look_->strip->drawTransparent(context, rect, CPoint(0, frame * height_));
  else look_->strip->draw(context, rect, CPoint(0, frame * height_));
}
