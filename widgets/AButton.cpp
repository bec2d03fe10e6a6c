/*
 * Draws image buttons and forwards mouse presses to a listener. Hovering starts a delay that idle
 * polls before showing the button's name in a popup. One file-wide timestamp of the last popup
 * close, shared by all buttons, lets a popup appear at once when the pointer moves straight from
 * one button to the next.
 */
#include "widgets/AButton.h"

#include <limits>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "widgets/ANamePopup.h"
#include "widgets/APanel.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

namespace {
// When the last name popup closed, for every button of the process.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 2;
// Half the minimum, so that now minus it cannot overflow int64 and stays far above the
// quick-switch window.
std::int64_t lastNamePopupClose = kNever;
}  // namespace

AButton::AButton(const ButtonDescriptor* look, InstrumentInterface* instrument) : look_(look), instrument_(instrument) {
  if (look_ != nullptr) {
    width_ = look_->width;
    height_ = look_->height;
  }
}

AButton::~AButton() {
  if (namePopup_ != nullptr) {
    // Closing it in the parent first leaves the parent no pointer to the deleted popup.
    if (parent_ != nullptr) parent_->closePopup(namePopup_);
    delete namePopup_;
  }
}

void AButton::setState(int state) {
  if (state == state_) return;
  state_ = state;
  invalidate();
}

void AButton::paint(CDrawContext* context, int ox, int oy) {
  if (!visible_ || look_ == nullptr) return;
  const CRect rect(ox, oy, ox + width_, oy + height_);
  if (look_->overlay != nullptr && parent_ != nullptr) {
    // The overlay row for the state sits between a full background pass and a half-alpha one, so
    // it shows faded under the image.
    parent_->drawBackground(context, rect, CPoint(x_, y_), 255);
    look_->overlay->drawTransparent(context, rect, CPoint(0, look_->height * state_));
    parent_->drawBackground(context, rect, CPoint(x_, y_), 128);
  }
  if (look_->disabledImage != nullptr && !enabled_) {
    look_->disabledImage->drawTransparent(context, rect, CPoint(0, 0));
  } else if (look_->image != nullptr) {
    look_->image->drawTransparent(context, rect, CPoint(0, look_->frameOffset(state_)));
  }
}

bool AButton::onMouseDown(int x, int y, int buttons) {
  if (!enabled_) return false;
  if (listener_ != nullptr) listener_->buttonPressed(this, buttons);
  return true;
}

bool AButton::onMouseUp(int x, int y, int buttons) {
  if (listener_ != nullptr) listener_->buttonReleased(this);
  return true;
}

bool AButton::onMouseOver(int x, int y) {
  if (!enabled_) return false;
  // Every pointer move arrives here; returning early keeps a running delay from restarting.
  if (hover_.running()) return true;
  if (instrument_ == nullptr || !instrument_->isHoverPopupEnabled()) return true;
  hover_.start(timeMs());
  // Quick switch: leaving button A closes its popup at t, and reaching B at t + 10 ms gives 10 <
  // 50, so B's popup shows now.
  if (hover_.startedAt() - lastNamePopupClose < kQuickSwitchMs) showNamePopup();
  return true;
}

void AButton::idle() {
  if (hover_.due(timeMs())) showNamePopup();
}

bool AButton::onMouseLeave() {
  hideNamePopup();
  return true;
}

void AButton::showNamePopup() {
  hover_.stop();
  // Reset while a popup is shown, so only an actual close opens the quick-switch window.
  lastNamePopupClose = kNever;
  if (parent_ == nullptr || name_.empty()) return;
  if (namePopup_ == nullptr) namePopup_ = new ANamePopup(name_);
  // A popup that could not be shown is freed, so namePopup_ stays null after a failed show.
  if (!showPopupBeside(*this, *namePopup_, 700)) {
    delete namePopup_;
    namePopup_ = nullptr;
  }
}

void AButton::hideNamePopup() {
  hover_.stop();
  if (namePopup_ == nullptr) return;
  lastNamePopupClose = timeMs();
  if (parent_ != nullptr) parent_->closePopup(namePopup_);
  delete namePopup_;
  namePopup_ = nullptr;
}

ACloseButton::ACloseButton() : AButton(nullptr, nullptr) {
  width_ = 12;
  height_ = 12;
}

void ACloseButton::paint(CDrawContext* context, int ox, int oy) {
  if (!drawsCross) return;
  context->setFillColor(kWhiteCColor);
  context->setFrameColor(kBlackCColor);
  context->setLineWidth(1);
  // Minus one, so a 12-pixel box spans ox to ox + 11.
  const int right = ox + width_ - 1;
  const int bottom = oy + height_ - 1;
  context->drawRect(CRect(ox, oy, right, bottom), kDrawFilledAndStroked);
  context->drawLine(CPoint(ox, oy), CPoint(right, bottom));
  context->drawLine(CPoint(right, oy), CPoint(ox, bottom));
}
