/*
 * Keeps a slider's handle in step with its parameter and turns mouse gestures into parameter
 * edits. Changes from the instrument arrive through parameterChanged and local edits go through
 * set; both refresh the value popup and move the handle. A mouse-down starts an edit, drags set
 * the value relative to where it started, and the mouse-up may step the value before ending the
 * edit. The value popup appears on click or after a hover delay that idle polls.
 */
#include "widgets/ASlider.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"
#include "widgets/ControlGeometry.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

// A stepped look drags over its own height at either speed; a continuous one uses 128 pixels, or
// 2000 for fine drags.
ASlider::ASlider(const SliderDescriptor* look, InstrumentInterface* instrument, int parameter, bool learnable)
    : AAssignableComponent(learnable),
      normalRange_(look->steps > 0 ? static_cast<float>(look->height) : 128.0f),
      fineRange_(look->steps > 0 ? static_cast<float>(look->height) : 2000.0f),
      look_(look),
      instrument_(instrument),
      parameter_(parameter),
      activeRange_(normalRange_),
      popup_(new AControlPopup(instrument, parameter, -1, nullptr, nullptr)) {
  width_ = look->width;
  height_ = look->height;
  if (GuiInterface* gui = instrument_->getGuiInterface()) gui->registerReceptor(parameter_, this);
  position_ = controls::sliderPosition(look_->steps, look_->travel, instrument_->getParameter(parameter_));
}

ASlider::~ASlider() { delete popup_; }

void ASlider::showValue(float value) {
  const int position = controls::sliderPosition(look_->steps, look_->travel, value);
  if (position == position_) return;
  position_ = position;
  invalidate();
}

void ASlider::set(float value) {
  // Only a changed value reaches the instrument; the popup and handle update either way.
  if (value != instrument_->getParameter(parameter_)) instrument_->setParameter(parameter_, value);
  popup_->invalidate();
  showValue(value);
}

void ASlider::refresh() { parameterChanged(parameter_, instrument_->getParameter(parameter_)); }

void ASlider::parameterChanged(int id, float value) {
  popup_->invalidate();
  showValue(value);
}

// ---- gestures ----

bool ASlider::onMouseDown(int x, int y, int buttons) {
  if (!enabled_) return false;
  moved_ = false;
  hover_.stop();
  // In learn mode a click opens the learn window instead of editing; moved_ is set so that the
  // mouse-up does not step the value.
  if (learnable_ && instrument_->isLearning()) {
    instrument_->openLearnWindow(this, parameter_);
    instrument_->startLearning(parameter_);
    moved_ = true;
    return true;
  }
  instrument_->beginEdit(parameter_);
  activeRange_ = (buttons & (kShift | kRButton)) != 0 ? fineRange_ : normalRange_;
  dragging_ = true;
  dragStart_ = look_->horizontal ? x : y;
  dragStartValue_ = instrument_->getParameter(parameter_);
  if (instrument_->isClickPopupEnabled()) showValuePopup();
  return true;
}

bool ASlider::onMouseDrag(int x, int y, int buttons) {
  if (!enabled_) return false;
  if (!dragging_) return true;
  // Moving down or left gives a positive count, which lowers the value: with the 128-pixel range,
  // 64 pixels down from 0.75 gives 0.75 - 0.5 = 0.25, clamped to 0..1.
  const int moved = look_->horizontal ? dragStart_ - x : y - dragStart_;
  set(std::clamp(dragStartValue_ - static_cast<float>(moved) / activeRange_, 0.0f, 1.0f));
  moved_ = true;
  return true;
}

bool ASlider::onMouseUp(int x, int y, int buttons) {
  // A click without a drag steps by 1/steps, down when there are more than two steps and the click
  // lies past the handle position, otherwise up. With 4 steps at 0.75, up gives 1.0, which wraps
  // to 0.
  if (!moved_ && look_->clickSteps && look_->steps > 0) {
    const int at = look_->horizontal ? x : y;
    const int direction = look_->steps > 2 && at > position_ ? -1 : 1;
    float value = instrument_->getParameter(parameter_) + static_cast<float>(direction) / look_->steps;
    if (value >= 1.0f) value = 0.0f;
    else if (value < 0.0f) value = 1.0f;
    set(value);
  }
  // Only a gesture that began an edit ends one (a learn click began none).
  if (dragging_) instrument_->endEdit(parameter_);
  hideValuePopup();
  // Every mouse-up reports the operation, the learn click included.
  notifyOperated(parameter_);
  dragging_ = false;
  return true;
}

// ---- hover and popup ----

bool ASlider::onMouseOver(int x, int y) {
  // The delay starts once and keeps running while the mouse moves over the slider.
  if (enabled_ && !hover_.running() && instrument_->isHoverPopupEnabled()) hover_.start(timeMs());
  return true;
}

void ASlider::idle() {
  if (hover_.due(timeMs())) showValuePopup();
}

bool ASlider::onMouseLeave() {
  hideValuePopup();
  return true;
}

void ASlider::showValuePopup() {
  hover_.stop();
  const char* name = instrument_->getParameterName(parameter_);
  // A parameter without a name shows no popup.
  if (name != nullptr && name[0] != '\0') showPopupBeside(*this, *popup_);
}

void ASlider::hideValuePopup() {
  hover_.stop();
  // Closes only this slider's popup, leaving any other shown popup in place.
  if (parent_ != nullptr) parent_->closePopup(popup_);
}

// ---- drawing ----

void ASlider::paint(CDrawContext* context, int ox, int oy) {
  if (!visible_) return;
  const CRect rect(ox, oy, ox + width_, oy + height_);
  // Without a background picture the panel's background is drawn, offset by the slider's place in
  // the panel.
  if (look_->background != nullptr) look_->background->draw(context, rect, CPoint(look_->backgroundOffset, 0));
  else if (parent_ != nullptr) parent_->drawBackground(context, rect, CPoint(x_, y_), 255);
  CRect handle;
  if (look_->horizontal) {
    // Position 0 (value 1) puts a horizontal handle at the right end of the travel.
    const int left = ox + look_->travel - position_;
    handle = CRect(left, oy, left + look_->handleWidth, oy + look_->handleHeight);
  } else {
    // The handle's width and height serve as its right and bottom edges here.
    handle = CRect(ox + look_->handleX, oy + look_->handleY + position_, ox + look_->handleWidth,
                   oy + look_->handleHeight + position_);
  }
  handle.normalize();
  // The alternate handle lies between two background passes, the second at alpha 128, so it shows
  // faded beneath the main handle.
  if (look_->alternateHandle != nullptr && parent_ != nullptr) {
    parent_->drawBackground(context, handle, CPoint(handle.left - ox + x_, handle.top - oy + y_), 255);
    look_->alternateHandle->drawTransparent(context, handle);
    parent_->drawBackground(context, handle, CPoint(handle.left - ox + x_, handle.top - oy + y_), 128);
  }
  look_->handle->drawTransparent(context, handle);
}
