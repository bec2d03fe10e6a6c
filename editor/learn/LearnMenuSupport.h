#pragma once
// The tool bar's two MIDI-learn controls: the learn button, which switches
// the control maps' learn mode on and off, and the menu of control-map
// configurations (new, copy under a name, delete the current one, choose
// one; the current one is checked). GUI thread only.

#include <optional>
#include <string>

#include "platform/gui/CGeometry.h"

class CControl;
class CControlListener;
class COnOffButton;
class COptionMenu;
class CViewContainer;
class IControlManager;

// Told before learning is switched off and before a name dialog opens (the
// open learn window closes then).
class LearnMenuSupportListener {
 public:
  virtual void learnMenuClosing() = 0;

 protected:
  ~LearnMenuSupportListener() = default;
};

class LearnMenuSupport {
 public:
  static constexpr long kLearnButtonTag = 99000;
  static constexpr long kMenuTag = 99001;
  // Menu entries before the configurations' names.
  static constexpr long kNewEntry = 0;
  static constexpr long kSaveAsEntry = 1;
  static constexpr long kDeleteEntry = 2;
  static constexpr long kFirstConfigurationEntry = 4;

  explicit LearnMenuSupport(LearnMenuSupportListener* listener) : listener_(listener) {}
  LearnMenuSupport(const LearnMenuSupport&) = delete;
  LearnMenuSupport& operator=(const LearnMenuSupport&) = delete;

  // Makes both controls, fills the menu and adds them to the container
  // (menu first), which owns them from then on.
  void build(CViewContainer* container, const CRect& menuRect, const CRect& buttonRect, CControlListener* listener,
             IControlManager& maps);
  // A control of the tool bar changed: acts on the learn button and the menu, ignores the others.
  void valueChanged(CControl* control, IControlManager& maps);
  // Fills the menu from the configurations.
  void refill(IControlManager& maps);

  COptionMenu* menu() const { return menu_; }
  COnOffButton* learnButton() const { return button_; }

 private:
  std::optional<std::string> askName();
  void deleteCurrent(IControlManager& maps);

  LearnMenuSupportListener* listener_;
  COptionMenu* menu_ = nullptr;
  COnOffButton* button_ = nullptr;
};
