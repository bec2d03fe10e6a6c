#pragma once
// Shows one frame of a film strip chosen by its value: frames of
// heightOfOneImage stacked vertically, the value's fraction of min..max
// picking the frame (rounded). It takes no mouse input. With one frame it is
// a static picture.

#include "platform/gui/CControl.h"

class CMovieBitmap : public CControl {
 public:
  CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
               CBitmap* background, const CPoint& offset = CPoint());

  long getNumFrames() const { return subPixmaps_; }
  // The frame shown for the current value.
  long currentFrame() const;
  void draw(CDrawContext* context) override;

 private:
  long subPixmaps_;
  CCoord heightOfOneImage_;
  CPoint offset_;
};
