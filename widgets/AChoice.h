#pragma once
// A text field that pops up a menu of items. Choosing an item selects it,
// tells the choice listener and, for a choice bound to a parameter, sends
// the item's integer value (as a float) to the plug-in. A label beginning
// with "-G" is a disabled menu entry showing the rest of the label. The
// menu holds 24 entries per column.

#include <string>

#include "platform/gui/CControl.h"
#include "widgets/AComponent.h"
#include "widgets/AParameterReceptor.h"

class AChoice;
class ChoiceDescriptor;
class COptionMenu;
class InstrumentInterface;

class AChoiceListener {
 public:
  virtual void choiceChanged(AChoice* choice, int index) = 0;

 protected:
  ~AChoiceListener() = default;
};

class AChoice : public AComponent, public CControlListener, public AParameterReceptor {
 public:
  static constexpr int kItemsPerColumn = 24;

  // A free-standing choice.
  AChoice(const ChoiceDescriptor* look, AChoiceListener* listener);
  // A choice bound to a parameter: shows the item of the current value.
  AChoice(const ChoiceDescriptor* look, InstrumentInterface* instrument, int parameter);
  ~AChoice() override;

  // ---- AComponent ----
  void drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) override;
  void paint(CDrawContext* context, int ox, int oy) override;
  // Pops the menu up below the field (a disabled choice takes the click and does nothing).
  bool onMouseDown(int x, int y, int buttons) override;

  // ---- the menu's answers ----
  void valueChanged(CControl* control) override;
  // Also after a dismissed menu: the menu leaves the screen.
  void controlEndEdit(CControl* control) override;

  // ---- AParameterReceptor ----
  void parameterChanged(int id, float value) override;

  // Selects the item of `value` (item 0 when none has it).
  void setSelectedValue(int value);
  // Selects no item: the field shows `placeholder` (say, that nothing is
  // assigned) until an item is selected again; getSelectedIndex is -1.
  void clearSelection(const std::string& placeholder);
  int getSelectedIndex() const { return selected_; }
  // The bound parameter; 0 for a free-standing choice.
  int getParameter() const { return parameter_; }
  std::string getSelectedLabel() const;
  // Makes the menu's entries again from the look's items.
  void rebuildMenu();
  COptionMenu* getMenu() const { return menu_; }
  void setListener(AChoiceListener* listener) { listener_ = listener; }

 private:
  void createMenu();

  InstrumentInterface* instrument_ = nullptr;
  int parameter_ = 0;
  bool bound_ = false;
  AChoiceListener* listener_ = nullptr;
  const ChoiceDescriptor* look_;
  int selected_ = 0;
  std::string placeholder_;  // shown while no item is selected
  COptionMenu* menu_ = nullptr;
};
