#pragma once
// Shows a view's tooltip text when the pointer has rested on the view for
// the delay. The tooltip goes away when the pointer leaves the view or
// clicks, and does not come back over that view until the pointer has left
// it. Made by the editor for its frame; the frame draws the box above its
// views. Times come from the frame's clock, checked at each frame idle.

#include <cstdint>

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CGeometry.h"

class CFrame;
class CView;

class CTooltipSupport : public CBaseObject {
 public:
  explicit CTooltipSupport(CFrame* frame, int delayMs = 1000);
  ~CTooltipSupport() override;

  int getDelay() const { return delayMs_; }

  // ---- called by the frame ----
  void onMouseMoved(CView* viewUnderPointer, const CPoint& where);
  void onMouseDown(const CPoint& where);
  void onIdle();
  void viewRemoved(const CView* view);
  void frameClosing() { frame_ = nullptr; }

 private:
  void hide();

  CFrame* frame_;
  int delayMs_;
  CView* view_ = nullptr;
  CPoint where_;
  std::int64_t since_ = 0;
  bool shown_ = false;
  bool suppressed_ = false;
};
