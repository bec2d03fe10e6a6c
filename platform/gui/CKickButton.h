#pragma once
// A momentary button: value 1 while the mouse button is held on it, 0 after
// the release; the listener hears both changes. Its picture holds two frames
// of the button's height stacked vertically: released, then pressed.

#include "platform/gui/CControl.h"

class CKickButton : public CControl {
 public:
  CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
              const CPoint& offset = CPoint());

  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
  void draw(CDrawContext* context) override;

 private:
  CPoint offset_;
};
