/*
 * Gives its buttons radio behaviour by being the listener of each: the buttons report presses
 * here, and the group sets their states and tells its own listener.
 */
#include "widgets/AButtonGroup.h"

#include <algorithm>

void AButtonGroup::addButton(AButton* button, int tag) {
  if (button == nullptr) return;
  if (tag != -1) button->setTag(tag);
  buttons_.push_back(button);
  // Replaces any listener the button had.
  button->setListener(this);
}

void AButtonGroup::buttonPressed(AButton* button, int buttons) {
  // Without Shift, or with multi-select off, a press falls through to the radio path below.
  if (multiSelectAllowed && (buttons & kShift) != 0) {
    if (button->getState() == 0) {
      button->setState(1);
      if (listener_ != nullptr) listener_->buttonToggled(this, button);
    } else {
      const auto on = std::count_if(buttons_.begin(), buttons_.end(), [](AButton* b) { return b->getState() != 0; });
      // The count includes this button: with two on, one may go off; alone, it stays on.
      if (on >= 2) {
        button->setState(0);
        if (listener_ != nullptr) listener_->buttonToggled(this, button);
      }
    }
    return;
  }
  for (AButton* b : buttons_) b->setState(0);
  button->setState(1);
  if (listener_ != nullptr) listener_->buttonSelected(this, button);
}

void AButtonGroup::select(int index, bool notify) {
  for (AButton* b : buttons_) b->setState(0);
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
  AButton* chosen = buttons_[static_cast<std::size_t>(index)];
  chosen->setState(1);
  if (notify && listener_ != nullptr) listener_->buttonSelected(this, chosen);
}
