#pragma once
// A button that switches between off (0) and on (1) at each click and tells
// its listener. Its picture holds two frames of the button's height stacked
// vertically: off, then on.

#include "platform/gui/CControl.h"

class COnOffButton : public CControl {
 public:
  COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style = 0);

  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  void draw(CDrawContext* context) override;
};
