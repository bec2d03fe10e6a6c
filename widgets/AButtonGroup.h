#pragma once
// Makes a set of buttons behave as radio buttons: a press selects the
// pressed button alone. With multi-select allowed, Shift-pressing toggles
// one button, but the last button that is on stays on.

#include <vector>

#include "widgets/AButton.h"

class AButtonGroup;

class AButtonGroupListener {
 public:
  // `button` was selected alone.
  virtual void buttonSelected(AButtonGroup* group, AButton* button) = 0;
  // `button` was switched on or off by itself.
  virtual void buttonToggled(AButtonGroup* group, AButton* button) = 0;

 protected:
  ~AButtonGroupListener() = default;
};

class AButtonGroup : public AButtonListener {
 public:
  AButtonGroup() = default;
  virtual ~AButtonGroup() = default;

  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}

  // Adds the button (tag -1 keeps its tag) and becomes its listener.
  void addButton(AButton* button, int tag);
  // Every button off, then button `index` on; with `notify` the listener
  // hears buttonSelected. An index out of range leaves all off and tells nobody.
  void select(int index, bool notify);
  void setListener(AButtonGroupListener* listener) { listener_ = listener; }

  const std::vector<AButton*>& buttons() const { return buttons_; }
  bool multiSelectAllowed = true;
  int groupId = 0;

 private:
  std::vector<AButton*> buttons_;
  AButtonGroupListener* listener_ = nullptr;
};
