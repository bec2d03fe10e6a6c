#pragma once
// A view that holds other views. Children are placed in the container's own
// coordinates (0, 0 is the container's top-left corner) and drawn in the
// order they were added, so the last one lies on top; mouse events go to the
// topmost visible child under the pointer.
//
// Ownership: addView takes over the caller's reference to the child;
// removeView with forget = true gives it back (the child is deleted when
// nobody else holds it), with forget = false the caller owns it again. The
// container's destructor forgets every child it still holds.

#include <vector>

#include "platform/gui/CColor.h"
#include "platform/gui/CView.h"

class CViewContainer : public CView {
 public:
  CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
  ~CViewContainer() override;

  // ---- children ----
  virtual bool addView(CView* view);
  virtual bool removeView(CView* view, bool forget = true);
  virtual bool removeAll(bool forget = true);
  bool isChild(const CView* view) const;
  int getNbViews() const { return static_cast<int>(children_.size()); }
  CView* getView(int index) const;
  // The deepest visible view under `where` (container coordinates of this
  // view's parent, like the mouse handlers), or null.
  CView* getViewAt(const CPoint& where, bool deep = true) const;

  // ---- background ----
  void setBackgroundColor(const CColor& color);
  const CColor& getBackgroundColor() const { return backgroundColor_; }
  bool hasBackgroundColor() const { return hasBackgroundColor_; }
  // The point of the background picture shown at the container's top-left.
  void setBackgroundOffset(const CPoint& offset);
  const CPoint& getBackgroundOffset() const { return backgroundOffset_; }
  // Draws the background (colour, then picture) over rect, given in the
  // coordinates of the container's parent.
  virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

  // ---- CView ----
  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
  void onMouseExited(CPoint& where, const long& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
  long onKeyDown(VstKeyCode& key) override;
  long onKeyUp(VstKeyCode& key) override;
  bool isContainer() const override { return true; }

  // Where the children's (0, 0) lies in the coordinates of this container's parent.
  CPoint getContentOrigin() const { return CPoint(size_.left, size_.top); }
  // The view that took the current mouse-down and receives its moves and
  // mouse-up, and the view under the pointer (direct children).
  CView* getMouseDownView() const { return mouseDownView_; }
  CView* getMouseOverView() const { return mouseOverView_; }

 private:
  CView* topChildAt(const CPoint& local) const;
  // Offers an event to the children under `local`, topmost first, until
  // `offer` answers true; handlers may add or remove children meanwhile.
  template <typename Offer>
  bool offerTopDown(const CPoint& local, const long& buttons, Offer offer);
  void forgetChildReferences(const CView* view);

  std::vector<CView*> children_;
  CView* mouseDownView_ = nullptr;
  CView* mouseOverView_ = nullptr;
  CColor backgroundColor_;
  bool hasBackgroundColor_ = false;
  CPoint backgroundOffset_;
};
