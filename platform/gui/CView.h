#pragma once
// The base of everything shown in a frame.
//
// A view's size rectangle is in the coordinates of the container that holds
// it, and so are the points its mouse handlers receive; while it draws, the
// context's offset makes its own size rectangle the place to draw.
//
// Mouse handlers answer a CMouseEventResult. A view that answers
// kMouseEventHandled to a mouse-down receives the following moves and the
// mouse-up, wherever the pointer goes; kMouseDownHandledNoTracking takes the
// click without them. Button words: kLButton, kMButton, kRButton with the
// modifiers kShift, kControl, kAlt.
//
// Redraw: setDirty(true) asks for the view's area to be redrawn at the
// frame's next redraw (a frame idle); invalid() does the same at once for the
// area the view covers now.

#include <atomic>
#include <string>

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CGeometry.h"
#include "platform/vst2/VstInterface.h"

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;

enum CButtonState : long {
  kLButton = 1 << 1,
  kMButton = 1 << 2,
  kRButton = 1 << 3,
  kShift = 1 << 4,
  kControl = 1 << 5,
  kAlt = 1 << 6,
};

enum CMouseEventResult {
  kMouseEventNotHandled = 0,
  kMouseEventHandled = 1,
  kMouseEventNotImplemented = 2,
  kMouseDownHandledNoTracking = 3,
};

class CView : public CBaseObject {
 public:
  explicit CView(const CRect& size);
  ~CView() override;

  // ---- drawing ----
  virtual void draw(CDrawContext* context);
  // Redraws the part of the view inside updateRect (the context is already
  // clipped to it); views that can draw a part only override it.
  virtual void drawRect(CDrawContext* context, const CRect& updateRect) { draw(context); }
  virtual void setDirty(bool dirty = true);
  bool isDirty() const { return dirty_.load(); }
  virtual void invalid();

  // ---- mouse, wheel and keys ----
  virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons) { return kMouseEventNotImplemented; }
  virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons) { return kMouseEventNotImplemented; }
  virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) { return kMouseEventNotImplemented; }
  virtual void onMouseEntered(CPoint& where, const long& buttons) {}
  virtual void onMouseExited(CPoint& where, const long& buttons) {}
  // distance: wheel steps, positive away from the user. True when used.
  virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons) { return false; }
  // 1 when the key was used, -1 when not.
  virtual long onKeyDown(VstKeyCode& key) { return -1; }
  virtual long onKeyUp(VstKeyCode& key) { return -1; }
  // Whether a click at `where` (container coordinates) hits the view.
  virtual bool hitTest(const CPoint& where, const long& buttons = 0) const;

  // ---- focus ----
  // Told when the frame makes the view its focus view, and when it leaves.
  virtual void takeFocus() {}
  virtual void looseFocus() {}

  // ---- size and state ----
  const CRect& getViewSize() const { return size_; }
  CRect& getViewSize(CRect& rect) const { return rect = size_; }
  virtual void setViewSize(const CRect& rect, bool invalidate = true);
  CCoord getWidth() const { return size_.getWidth(); }
  CCoord getHeight() const { return size_.getHeight(); }
  virtual void setVisible(bool visible);
  bool isVisible() const { return visible_; }
  void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  bool getMouseEnabled() const { return mouseEnabled_; }
  // Transparent views let their container's background show: they draw
  // their pictures with the colour key.
  void setTransparency(bool transparent);
  bool getTransparency() const { return transparent_; }
  // The view's picture, shared (the view keeps a reference).
  virtual void setBackground(CBitmap* background);
  CBitmap* getBackground() const { return background_; }

  void setTooltipText(const std::string& text) { tooltip_ = text; }
  const std::string& getTooltipText() const { return tooltip_; }

  // ---- place in the tree ----
  CViewContainer* getParentView() const { return parent_; }
  virtual CFrame* getFrame() const;
  bool isAttached() const { return parent_ != nullptr; }
  // Called by the container when the view joins or leaves it.
  virtual bool attached(CViewContainer* parent);
  virtual bool removed(CViewContainer* parent);
  // Converts between this view's container coordinates and the frame's.
  CPoint& localToFrame(CPoint& point) const;
  CPoint& frameToLocal(CPoint& point) const;
  // Whether `ancestor` holds this view, directly or further up.
  bool isInside(const CView* ancestor) const;
  // The view's size rectangle in frame coordinates.
  CRect getFrameRect() const;

  virtual bool isContainer() const { return false; }

 protected:
  CRect size_;
  CBitmap* background_ = nullptr;

 private:
  CViewContainer* parent_ = nullptr;
  std::string tooltip_;
  // Set from any thread (a parameter change), read by the frame's redraw.
  std::atomic<bool> dirty_{false};
  bool visible_ = true;
  bool mouseEnabled_ = true;
  bool transparent_ = false;
};
