/*
 * Implements a momentary switch. A press sets its parameter to 1 and repaints, and a release sets
 * it to 0. In learn mode the press opens the learn window and starts learning without changing the
 * value.
 */
#include "widgets/AKickButton.h"

#include "platform/gui/CBitmap.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

AKickButton::AKickButton(const SwitchDescriptor* look, InstrumentInterface* instrument, int parameter)
    : ASwitch(look, instrument, parameter, true) {}

bool AKickButton::onMouseDown(int x, int y, int buttons) {
  // Without an instrument the press is declined, so a panel may pass it on to a component
  // underneath.
  if (instrument_ == nullptr) return false;
  if (instrument_->isLearning()) {
    instrument_->openLearnWindow(this, parameter_);
    instrument_->startLearning(parameter_);
    return true;
  }
  pressed_ = true;
  instrument_->setParameter(parameter_, 1.0f);
  invalidate();
  return true;
}

bool AKickButton::onMouseUp(int x, int y, int buttons) {
  // The release sends 0 even after a learn click, since it does not check which path the press
  // took.
  pressed_ = false;
  if (instrument_ != nullptr) instrument_->setParameter(parameter_, 0.0f);
  invalidate();
  return true;
}

void AKickButton::paint(CDrawContext* context, int ox, int oy) {
  // Not reversed: frame 1 while released, frame 0 while pressed.
  const int frame = pressed_ == look_->reversed ? 1 : 0;
  drawFrame(context, ox, oy, frame);
  const CRect rect(ox, oy, ox + look_->frameWidth, oy + look_->frameHeight);
  const CPoint source(0, frame * look_->frameHeight);
  if (look_->transparent) look_->strip->drawTransparent(context, rect, source);
  else look_->strip->draw(context, rect, source);
}
