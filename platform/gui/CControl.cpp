/*
 * Keeps a control's value and range, marks the view dirty when the value changes, and forwards
 * notifications to the listener when one is set.
 */
#include "platform/gui/CControl.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
  if (background != nullptr) setBackground(background);
}

void CControl::setValue(float value) {
  // An equal value neither stores nor redraws.
  if (value == value_) return;
  value_ = value;
  setDirty();
}

float CControl::getValueNormalized() const {
  // An empty range gives 0. Otherwise the fraction is clamped: min 0, max 10 and value 15 give
  // 1.5, which is clamped to 1.
  if (max_ == min_) return 0.0f;
  const float v = (value_ - min_) / (max_ - min_);
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void CControl::valueChanged() {
  if (listener_ != nullptr) listener_->valueChanged(this);
}

void CControl::beginEdit() {
  if (listener_ != nullptr) listener_->controlBeginEdit(this);
}

void CControl::endEdit() {
  if (listener_ != nullptr) listener_->controlEndEdit(this);
}
