/*
 * Drives a knob over a coarse and a fine parameter: the mouse picks which part is active, getValue
 * and setValue act on that part, and every change refreshes the frame from both values and
 * invalidates the frequency popup. A drag is framed by beginEdit on mouse-down and endEdit on
 * mouse-up for the same part.
 */
#include "widgets/ADoubleKnob.h"

#include <cstring>

#include "widgets/AOscFreqPopup.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

ADoubleKnob::ADoubleKnob(const KnobDescriptor* look, InstrumentInterface* instrument, int coarse, int fine,
                         bool learnable)
    : AKnob(look, instrument, coarse, -1, learnable), fine_(fine) {
  if (GuiInterface* gui = instrument_->getGuiInterface()) gui->registerReceptor(fine_, this);
  // The name buffer starts zeroed and at most 31 characters are copied, so it stays terminated; a
  // null name leaves it empty.
  if (const char* name = instrument_->getParameterName(coarse)) std::strncpy(name_, name, sizeof name_ - 1);
  freqPopup_ = new AOscFreqPopup(name_, instrument_, coarse, fine_);
  updateFrame();
}

ADoubleKnob::~ADoubleKnob() { delete freqPopup_; }

float ADoubleKnob::getValue() { return instrument_->getParameter(activeParameter()); }

void ADoubleKnob::setValue(float value) {
  if (look_->wrapAllowed && look_->frameCount > 1) {
    const int steps = look_->frameCount - 1;
    // Rounds down to a frame step: with 33 frames (32 steps), 0.51 becomes 16 / 32 = 0.5.
    value = static_cast<float>(static_cast<int>(steps * value)) / static_cast<float>(steps);
  }
  instrument_->setParameter(activeParameter(), value);
  freqPopup_->invalidate();
  updateFrame();
}

void ADoubleKnob::updateFrame() {
  const int frame =
      controls::doubleKnobFrame(look_->frameCount, instrument_->getParameter(primary_), instrument_->getParameter(fine_));
  frame_ = frame;
  invalidate();
}

void ADoubleKnob::parameterChanged(int id, float value) {
  // The changed part becomes the active one, but never in the middle of a
  // drag: the drag goes on editing the part it began with.
  if (!dragging_) {
    if (id == primary_) activePart_ = kCoarsePart;
    else if (id == fine_) activePart_ = kFinePart;
  }
  freqPopup_->invalidate();
  updateFrame();
}

bool ADoubleKnob::onMouseDown(int x, int y, int buttons) {
  hover_.stop();
  moved_ = false;
  const bool fine = (buttons & (kShift | kRButton)) != 0;
  if (learnable_ && instrument_->isLearning()) {
    const int parameter = fine ? fine_ : primary_;
    instrument_->openLearnWindow(this, parameter);
    instrument_->startLearning(parameter);
    moved_ = true;
    return true;
  }
  if (look_->doubleClickTime > 0) {
    const std::int64_t now = timeMs();
    // A second press within the look's double-click time sets both parts to the double-click
    // value, inside edits on both parameters, then carries on into an ordinary drag.
    if (now - lastPress_ < look_->doubleClickTime) {
      instrument_->beginEdit(primary_);
      instrument_->beginEdit(fine_);
      // setValue writes the active part, so the part is switched before each call.
      activePart_ = kCoarsePart;
      setValue(look_->doubleClickValue);
      activePart_ = kFinePart;
      setValue(look_->doubleClickValue);
      instrument_->endEdit(primary_);
      instrument_->endEdit(fine_);
    }
    lastPress_ = now;
  }
  knobMode_ = modeFor(buttons);
  activePart_ = fine ? kFinePart : kCoarsePart;
  instrument_->beginEdit(activeParameter());
  if (knobMode_ == InstrumentInterface::kCircularKnobs) {
    setValue(pointerValue(x, y, getValue()));
  } else {
    circularOffset_ = 0.0f;
    // The offset is the gap between the value the pointer points at and the current value.
    circularOffset_ = pointerValue(x, y, -1.0f) - getValue();
  }
  springBackActive_ = false;
  dragging_ = true;
  dragStartY_ = y;
  dragStartValue_ = getValue();
  activeDragRange_ = kDragRange;
  if (instrument_->isClickPopupEnabled()) showValuePopup();
  updateFrame();
  return true;
}

bool ADoubleKnob::onMouseUp(int x, int y, int buttons) {
  // A learn click returned before dragging_ was set and began no edit, so only a real drag ends
  // one.
  if (dragging_) instrument_->endEdit(activeParameter());
  hideValuePopup();
  dragging_ = false;
  return true;
}

AWindow* ADoubleKnob::valuePopup() { return freqPopup_; }

void ADoubleKnob::showValuePopup() {
  hover_.stop();
  showPopupBeside(*this, *freqPopup_);
}

void ADoubleKnob::hideValuePopup() {
  hover_.stop();
  if (parent_ != nullptr) parent_->closePopup(freqPopup_);
}
