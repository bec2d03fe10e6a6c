/*
 * Turns mouse gestures into values for a primary parameter, or for a secondary one under Shift or
 * the right button, and shows the primary as one frame of a film strip. A press chooses the mode,
 * the parameter and the drag range, then calls beginEdit; drags set values. The release may step
 * the value, ends the edit and may start a spring-back ramp that idle advances. current_ names the
 * edited parameter and returns to the primary after each release, and the value popup is built
 * lazily.
 */
#include "widgets/AKnob.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

namespace {
// True for Shift or the right button: this selects the secondary parameter when there is one, and
// otherwise the fine drag range.
bool fineOrSecond(int buttons) { return (buttons & (kShift | kRButton)) != 0; }
}  // namespace

AKnob::AKnob(const KnobDescriptor* look, InstrumentInterface* instrument, int primary, int secondary, bool learnable)
    : AAssignableComponent(learnable),
      look_(look),
      instrument_(instrument),
      springBackEnabled_(look->springBack),
      primaryLearnable_(instrument->isParameterLearnable(primary)),
      current_(primary),
      primary_(primary),
      secondary_(secondary) {
  copyLook(look);
  if (GuiInterface* gui = instrument_->getGuiInterface()) {
    gui->registerReceptor(primary_, this);
    if (secondary_ >= 0) gui->registerReceptor(secondary_, this);
  }
  showValue(instrument_->getParameter(primary_));
  // The first popup carries no routing choices; setParameterId drops it, and valuePopup rebuilds
  // it with any choices set since.
  popup_ = new AControlPopup(instrument_, primary_, secondary_, nullptr, nullptr);
}

AKnob::~AKnob() { delete popup_; }

void AKnob::copyLook(const KnobDescriptor* look) {
  look_ = look;
  width_ = look->frameWidth;
  height_ = look->frameHeight;
  pivot_ = controls::KnobPivot{look->centreX, look->centreY, look->startAngle, look->endAngle};
  circularAllowed_ = look->circularAllowed;
}

void AKnob::setDescriptor(const KnobDescriptor* look) {
  if (look == nullptr) return;
  copyLook(look);
  invalidate();
  // Rereads the value so the frame index is recomputed for the new look's frame count.
  refresh();
}

// ---- value ----

void AKnob::showValue(float value) {
  const int frame = controls::frameForValue(look_->frameCount, value);
  if (frame == frame_) return;
  frame_ = frame;
  invalidate();
}

void AKnob::setValue(float value) {
  instrument_->setParameter(current_, value);
  // The frame tracks the primary only; while the secondary is being edited the picture stays as it
  // is.
  if (current_ != secondary_ || secondary_ < 0) showValue(value);
}

float AKnob::getValue() { return instrument_->getParameter(current_); }

void AKnob::setParameterId(int id) {
  if (GuiInterface* gui = instrument_->getGuiInterface()) {
    gui->unregisterReceptor(primary_, this);
    gui->registerReceptor(id, this);
  }
  hideValuePopup();
  // The popup names the parameter: made anew for the new one when needed.
  delete popup_;
  popup_ = nullptr;
  current_ = primary_ = id;
  primaryLearnable_ = instrument_->isParameterLearnable(id);
  refresh();
}

void AKnob::refresh() {
  float value = 0.0f;
  bool flag = false;
  instrument_->getParameterWithFlag(current_, &value, &flag);
  parameterChanged(current_, value);
}

void AKnob::parameterChanged(int id, float value) {
  if (popup_ != nullptr) popup_->invalidate();
  if (id == primary_) showValue(value);
}

// ---- gestures ----

int AKnob::modeFor(int buttons) const {
  int mode = instrument_->getKnobMode();
  // Alt swaps linear and absolute circular, and turns relative circular into linear; a look with
  // circularAllowed false is linear whatever the buttons.
  if ((buttons & kAlt) != 0) mode = mode == InstrumentInterface::kLinearKnobs ? InstrumentInterface::kCircularKnobs
                                                                               : InstrumentInterface::kLinearKnobs;
  if (!circularAllowed_) mode = InstrumentInterface::kLinearKnobs;
  return mode;
}

float AKnob::pointerValue(int x, int y, float reference) const {
  const float current = const_cast<AKnob*>(this)->getValue();
  if (knobMode_ == InstrumentInterface::kLinearKnobs) return current;
  return controls::valueFromPointer(pivot_, knobMode_ == InstrumentInterface::kRelativeCircularKnobs, x, y, reference,
                                    circularOffset_, look_->wrapAllowed, current);
}

bool AKnob::onMouseDown(int x, int y, int buttons) {
  if (!enabled_) return false;
  moved_ = false;
  hover_.stop();
  if (learnable_ && instrument_->isLearning()) {
    const bool second = primaryLearnable_ && (buttons & kShift) != 0 && secondary_ >= 0;
    const int parameter = second ? secondary_ : primary_;
    instrument_->openLearnWindow(this, parameter);
    instrument_->startLearning(parameter);
    moved_ = true;  // the mouse-up ending this click is no click step
    return true;
  }
  // Any look with a double-click time sets moved_, so click steps never apply to it; lastPress_
  // starts at kNoPress, so the first press cannot count as a double click.
  if (look_->doubleClickTime > 0) {
    const std::int64_t now = timeMs();
    if (now - lastPress_ < look_->doubleClickTime) {
      instrument_->beginEdit(current_);
      setValue(look_->doubleClickValue);
      instrument_->endEdit(current_);
    }
    lastPress_ = now;
    moved_ = true;
  }
  knobMode_ = modeFor(buttons);
  activeDragRange_ = kDragRange;
  // With a secondary, Shift or the right button edits it at the normal range; without one they
  // give the fine range of 2000 pixels per full sweep.
  if (secondary_ >= 0 && fineOrSecond(buttons)) {
    current_ = secondary_;
  } else {
    current_ = primary_;
    if (fineOrSecond(buttons)) activeDragRange_ = kFineDragRange;
  }
  // Linear drags measure from this value and dragStartY_ rather than step by step, so returning to
  // the start row restores the value exactly.
  dragStartValue_ = instrument_->getParameter(current_);
  instrument_->beginEdit(current_);
  springBackActive_ = false;
  dragging_ = true;
  dragStartY_ = y;
  if (knobMode_ == InstrumentInterface::kCircularKnobs) {
    setValue(pointerValue(x, y, getValue()));
  } else if (knobMode_ == InstrumentInterface::kRelativeCircularKnobs) {
    // The offset is zeroed first so the reading is raw; the gap between that reading and the
    // present value is kept for the later readings of this gesture.
    circularOffset_ = 0.0f;
    circularOffset_ = pointerValue(x, y, -1.0f) - getValue();
  }
  if (instrument_->isClickPopupEnabled()) showValuePopup();
  return true;
}

bool AKnob::onMouseDrag(int x, int y, int buttons) {
  if (!enabled_) return false;
  if (!dragging_) return true;
  float value;
  if (knobMode_ == InstrumentInterface::kLinearKnobs) {
    // Upward movement raises the value: from 0.5 with range 128, moving up 64 pixels gives 0.5 -
    // (-64) / 128 = 1.0, and results are clamped to 0..1.
    const double v = dragStartValue_ - (y - dragStartY_) / activeDragRange_;
    value = static_cast<float>(std::clamp(v, 0.0, 1.0));
  } else {
    value = pointerValue(x, y, getValue());
  }
  setValue(value);
  moved_ = true;
  return true;
}

bool AKnob::onMouseUp(int x, int y, int buttons) {
  // With 8 frames a click moves 0.75 to 0.875; from 0.875 the sum 1.0 wraps to 0.
  if (!moved_ && look_->clickSteps) {
    float value = getValue() + 1.0f / static_cast<float>(look_->frameCount);
    if (value >= 1.0f) value = 0.0f;
    setValue(value);
  }
  // Reported before current_ returns to the primary, so the edited parameter is the one named.
  notifyOperated(current_);
  hideValuePopup();
  // Only a gesture that began an edit ends one (a learn click began none).
  if (dragging_) instrument_->endEdit(current_);
  dragging_ = false;
  if (springBackEnabled_) {
    springBackActive_ = true;
    springBackStart_ = timeMs();
    springBackStartValue_ = getValue();
  }
  current_ = primary_;
  return true;
}

// ---- hover, spring-back, popup ----

void AKnob::idle() {
  if (springBackActive_) {
    const std::int64_t elapsed = timeMs() - springBackStart_;
    if (elapsed > kSpringBackMs) {
      springBackActive_ = false;
      setValue(kSpringBackTarget);
    } else {
      // Linear ramp: from 1.0, after 100 of 200 ms the value is 1.0 + (0.5 - 1.0) * 100 / 200 =
      // 0.75; past 200 ms it is set exactly to 0.5 and the ramp stops.
      setValue(springBackStartValue_ +
               (kSpringBackTarget - springBackStartValue_) * static_cast<float>(elapsed) / kSpringBackMs);
    }
  }
  if (hover_.due(timeMs())) showValuePopup();
}

bool AKnob::onMouseOver(int x, int y) {
  // The timer starts only when not already running, so continued pointer movement does not restart
  // the delay.
  if (enabled_ && !hover_.running() && instrument_->isHoverPopupEnabled()) hover_.start(timeMs());
  return true;
}

bool AKnob::onMouseLeave() {
  hideValuePopup();
  return true;
}

AWindow* AKnob::valuePopup() {
  if (popup_ == nullptr) {
    popup_ = new AControlPopup(instrument_, primary_, secondary_, routingSource_, routingDestination_);
  }
  return popup_;
}

void AKnob::setRoutingChoices(AChoice* source, AChoice* destination) {
  routingSource_ = source;
  routingDestination_ = destination;
  if (popup_ != nullptr) popup_->setRoutingChoices(source, destination);
}

void AKnob::showValuePopup() {
  hover_.stop();
  showPopupBeside(*this, *valuePopup());
}

void AKnob::hideValuePopup() {
  hover_.stop();
  if (parent_ != nullptr && popup_ != nullptr) parent_->closePopup(popup_);
}

// ---- drawing ----

void AKnob::paint(CDrawContext* context, int ox, int oy) {
  if (!visible_) return;
  const CRect rect(ox, oy, ox + look_->frameWidth, oy + look_->frameHeight);
  // Reversed strips count from the end: with 10 frames, frame 2 shows picture 7.
  const int shown = look_->reversed ? look_->frameCount - frame_ - 1 : frame_;
  const CPoint source(0, shown * look_->frameHeight);
  if (parent_ != nullptr) parent_->drawBackground(context, rect, CPoint(x_, y_), 255);
  // The overlay is drawn, then the background again at alpha 128 over it, before the strip itself.
  if (look_->overlay != nullptr && parent_ != nullptr) {
    look_->overlay->drawTransparent(context, rect, source);
    parent_->drawBackground(context, rect, CPoint(x_, y_), 128);
  }
  if (look_->transparent) look_->strip->drawTransparent(context, rect, source);
  else look_->strip->draw(context, rect, source);
}
