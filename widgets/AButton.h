#pragma once
// Push buttons.
//
// AButton reports presses and releases to its listener and shows an on/off
// state that its owner sets (a click changes nothing by itself). It can
// show its name in a small popup once the pointer has rested on it for a
// second, at once when the pointer comes from another button whose name
// popup closed less than 50 ms before.
//
// ACloseButton is the 12 x 12 close box of popup windows: a framed cross.

#include <cstdint>
#include <string>

#include "widgets/AComponent.h"
#include "widgets/HoverDelay.h"

class AButton;
class ANamePopup;
class InstrumentInterface;
struct ButtonDescriptor;

class AButtonListener {
 public:
  // A mouse-down on an enabled button, with the button word.
  virtual void buttonPressed(AButton* button, int buttons) = 0;
  // The mouse-up that follows.
  virtual void buttonReleased(AButton* button) = 0;

 protected:
  ~AButtonListener() = default;
};

class AButton : public AComponent {
 public:
  static constexpr std::int64_t kHoverDelayMs = 1000;
  static constexpr std::int64_t kQuickSwitchMs = 50;

  // look: may be null only for buttons that draw themselves.
  AButton(const ButtonDescriptor* look, InstrumentInterface* instrument);
  ~AButton() override;

  void paint(CDrawContext* context, int ox, int oy) override;
  void idle() override;
  bool onMouseOver(int x, int y) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  bool onMouseLeave() override;
  virtual void showNamePopup();
  virtual void hideNamePopup();

  int getState() const { return state_; }
  // 0 off, 1 on; repaints when it changes.
  void setState(int state);
  void setListener(AButtonListener* listener) { listener_ = listener; }
  void setName(const std::string& name) { name_ = name; }
  const std::string& getName() const { return name_; }
  ANamePopup* getNamePopup() const { return namePopup_; }

 protected:
  const ButtonDescriptor* look_;
  int state_ = 0;
  AButtonListener* listener_ = nullptr;
  std::string name_;
  ANamePopup* namePopup_ = nullptr;
  InstrumentInterface* instrument_;
  HoverDelay hover_{kHoverDelayMs};
};

class ACloseButton : public AButton {
 public:
  ACloseButton();

  void paint(CDrawContext* context, int ox, int oy) override;
  // Owners whose own picture shows the cross clear it.
  bool drawsCross = true;
};
