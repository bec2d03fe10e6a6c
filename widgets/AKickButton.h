#pragma once
// A momentary switch: its parameter is 1 while the mouse button is held on
// it and 0 after the release. In MIDI-learn mode the click opens the learn
// window instead (and the release still sends 0).

#include "widgets/ASwitch.h"

class AKickButton : public ASwitch {
 public:
  AKickButton(const SwitchDescriptor* look, InstrumentInterface* instrument, int parameter);

  void paint(CDrawContext* context, int ox, int oy) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;

  bool isPressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};
