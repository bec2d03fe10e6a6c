/*
 * Holds a view's rectangle, picture and flags, and reaches the frame only through its chain of
 * parent containers, so a detached view has no frame and its redraw requests go nowhere.
 */
#include "platform/gui/CView.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CViewContainer.h"

CView::CView(const CRect& size) : size_(size) {}

CView::~CView() {
  // Drops the reference taken in setBackground.
  if (background_ != nullptr) background_->forget();
}

void CView::draw(CDrawContext* context) {
  if (background_ == nullptr) return;
  if (transparent_) background_->drawTransparent(context, size_);
  else background_->draw(context, size_);
}

void CView::setDirty(bool dirty) {
  dirty_ = dirty;
  if (dirty) {
    if (CFrame* frame = getFrame()) frame->noteDirtyView();
  }
}

void CView::invalid() {
  if (CFrame* frame = getFrame()) frame->invalidRect(getFrameRect());
}

bool CView::hitTest(const CPoint& where, const long& buttons) const { return size_.pointInside(where); }

void CView::setViewSize(const CRect& rect, bool invalidate) {
  // Invalidates both the old and the new area, so the place the view leaves is repainted too.
  if (invalidate) invalid();
  size_ = rect;
  if (invalidate) invalid();
}

void CView::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  invalid();
}

void CView::setTransparency(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  setDirty();
}

void CView::setBackground(CBitmap* background) {
  if (background == background_) return;
  // Takes the new reference before releasing the old; null clears the picture.
  if (background != nullptr) background->remember();
  if (background_ != nullptr) background_->forget();
  background_ = background;
  setDirty();
}

CFrame* CView::getFrame() const { return parent_ != nullptr ? parent_->getFrame() : nullptr; }

bool CView::attached(CViewContainer* parent) {
  parent_ = parent;
  return true;
}

bool CView::removed(CViewContainer* parent) {
  // A removal reported by another container leaves the current parent in place.
  if (parent_ == parent) parent_ = nullptr;
  return true;
}

CPoint& CView::localToFrame(CPoint& point) const {
  // Adds each container's content origin on the way up to the frame.
  for (const CViewContainer* c = parent_; c != nullptr; c = c->getParentView()) {
    const CPoint origin = c->getContentOrigin();
    point.offset(origin.h, origin.v);
  }
  return point;
}

CPoint& CView::frameToLocal(CPoint& point) const {
  for (const CViewContainer* c = parent_; c != nullptr; c = c->getParentView()) {
    const CPoint origin = c->getContentOrigin();
    point.offset(-origin.h, -origin.v);
  }
  return point;
}

bool CView::isInside(const CView* ancestor) const {
  for (const CViewContainer* c = parent_; c != nullptr; c = c->getParentView()) {
    if (c == ancestor) return true;
  }
  return false;
}

CRect CView::getFrameRect() const {
  CPoint topLeft(size_.left, size_.top);
  localToFrame(topLeft);
  // Keeps the view's width and height; only the corner moves into frame coordinates.
  return CRect(topLeft.h, topLeft.v, topLeft.h + size_.getWidth(), topLeft.v + size_.getHeight());
}
