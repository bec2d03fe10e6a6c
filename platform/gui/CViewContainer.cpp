/*
 * Holds child views in a vector whose order is both paint order and hit order: children draw first
 * to last, so the last one is on top, and mouse, wheel and key events go to them last to first.
 * Points arrive in the coordinates of this container's own container and are shifted by its
 * top-left corner before children see them. mouseDownView_ gets the moves and the mouse-up after a
 * tracked click, and mouseOverView_ gets entered and exited calls. Removal with forget releases a
 * child's reference, as the destructor does for all.
 */
#include "platform/gui/CViewContainer.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
  if (background != nullptr) setBackground(background);
}

// Qualified so this class's removeAll runs; all children are released.
CViewContainer::~CViewContainer() { CViewContainer::removeAll(true); }

bool CViewContainer::addView(CView* view) {
  // A view already held is refused, so no child appears twice.
  if (view == nullptr || isChild(view)) return false;
  children_.push_back(view);
  // attached comes before invalid so the child can find the frame through this container.
  view->attached(this);
  view->invalid();
  return true;
}

void CViewContainer::forgetChildReferences(const CView* view) {
  if (mouseDownView_ == view) mouseDownView_ = nullptr;
  if (mouseOverView_ == view) mouseOverView_ = nullptr;
}

bool CViewContainer::removeView(CView* view, bool forget) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return false;
  // Invalidation and the frame's notice come while the view still has its parent, since getFrame
  // goes through it.
  view->invalid();
  if (CFrame* frame = getFrame()) frame->viewLeaving(view);
  children_.erase(it);
  // Drops the routing pointers so no later event reaches a removed view.
  forgetChildReferences(view);
  view->removed(this);
  if (forget) view->forget();
  return true;
}

bool CViewContainer::removeAll(bool forget) {
  // Views leave from the top; each may still ask for its frame while it goes.
  while (!children_.empty()) removeView(children_.back(), forget);
  return true;
}

bool CViewContainer::isChild(const CView* view) const {
  return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int index) const {
  return index >= 0 && index < getNbViews() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

CView* CViewContainer::topChildAt(const CPoint& local) const {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->isVisible() && (*it)->hitTest(local)) return *it;
  }
  return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
  // Example: a container at (10, 20) turns (15, 25) into (5, 5) for its children.
  const CPoint local(where.h - size_.left, where.v - size_.top);
  CView* child = topChildAt(local);
  if (child == nullptr) return nullptr;
  if (deep && child->isContainer()) {
    // With deep set, the search goes into a hit container and falls back to that container when
    // nothing inside it is hit.
    if (CView* inner = static_cast<CViewContainer*>(child)->getViewAt(local, true)) return inner;
  }
  return child;
}

void CViewContainer::setBackgroundColor(const CColor& color) {
  backgroundColor_ = color;
  hasBackgroundColor_ = true;
  setDirty();
}

void CViewContainer::setBackgroundOffset(const CPoint& offset) {
  backgroundOffset_ = offset;
  setDirty();
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
  CRect area = rect;
  area.bound(size_);
  if (area.isEmpty()) return;
  if (hasBackgroundColor_) {
    const CColor saved = context->getFillColor();
    context->setFillColor(backgroundColor_);
    context->fillRect(area);
    context->setFillColor(saved);
  }
  if (background_ != nullptr) {
    // The source point follows the area's place in the container plus the background offset, so a
    // partial redraw takes the matching part of the picture.
    const CPoint from(backgroundOffset_.h + area.left - size_.left, backgroundOffset_.v + area.top - size_.top);
    if (getTransparency()) background_->drawTransparent(context, area, from);
    else background_->draw(context, area, from);
  }
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size_); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
  CRect area = updateRect;
  area.bound(size_);
  CRect clip;
  context->getClipRect(clip);
  area.bound(clip);
  if (area.isEmpty()) return;
  drawBackgroundRect(context, area);

  const CPoint savedOffset = context->getOffset();
  // Children's rectangles are in this container's coordinates, so the offset moves by its top-left
  // corner and the area is shifted to match.
  context->setOffset(CPoint(savedOffset.h + size_.left, savedOffset.v + size_.top));
  CRect local = area;
  local.offset(-size_.left, -size_.top);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    CView* child = children_[i];
    if (!child->isVisible() || !child->getViewSize().rectOverlap(local)) continue;
    CRect part = child->getViewSize();
    part.bound(local);
    // Each child is clipped to where it meets the area; later children paint over earlier ones.
    context->setClipRect(part);
    child->drawRect(context, part);
  }
  context->setOffset(savedOffset);
  // Restores the caller's offset and clip for the siblings that draw next.
  context->setClipRect(clip);
}

template <typename Offer>
bool CViewContainer::offerTopDown(const CPoint& local, const long& buttons, Offer offer) {
  // Children may be added or removed by a handler: walk a copy.
  const std::vector<CView*> snapshot = children_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CView* child = *it;
    // isChild skips a child that an earlier handler removed.
    if (!isChild(child) || !child->isVisible() || !child->getMouseEnabled() || !child->hitTest(local, buttons))
      continue;
    if (offer(child)) return true;
  }
  return false;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons) {
  const CPoint local(where.h - size_.left, where.v - size_.top);
  CMouseEventResult answer = kMouseEventNotHandled;
  offerTopDown(local, buttons, [&](CView* child) {
    CPoint p = local;
    const CMouseEventResult result = child->onMouseDown(p, buttons);
    // Only a full kMouseEventHandled from a child still held starts tracking;
    // kMouseEventNotImplemented counts as not handled, so the click goes on to the child below.
    if (result == kMouseEventHandled && isChild(child)) mouseDownView_ = child;
    if (result == kMouseEventHandled || result == kMouseDownHandledNoTracking) answer = result;
    return answer != kMouseEventNotHandled;
  });
  return answer;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons) {
  CView* target = mouseDownView_;
  // Tracking ends with this release whatever the child answers.
  mouseDownView_ = nullptr;
  if (target == nullptr) return kMouseEventNotHandled;
  CPoint p(where.h - size_.left, where.v - size_.top);
  return target->onMouseUp(p, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
  CPoint local(where.h - size_.left, where.v - size_.top);
  // During a tracked click the tracking view gets every move, and enter and exit calls wait.
  if (mouseDownView_ != nullptr) {
    CPoint p = local;
    return mouseDownView_->onMouseMoved(p, buttons);
  }
  CView* over = topChildAt(local);
  // A child that takes no mouse input counts as no child, so the one below it is not tried either.
  if (over != nullptr && !over->getMouseEnabled()) over = nullptr;
  if (over != mouseOverView_) {
    if (mouseOverView_ != nullptr) {
      CPoint p = local;
      mouseOverView_->onMouseExited(p, buttons);
    }
    mouseOverView_ = over;
    if (over != nullptr) {
      CPoint p = local;
      over->onMouseEntered(p, buttons);
    }
  }
  if (over == nullptr) return kMouseEventNotHandled;
  CPoint p = local;
  return over->onMouseMoved(p, buttons);
}

void CViewContainer::onMouseExited(CPoint& where, const long& buttons) {
  if (mouseOverView_ == nullptr) return;
  CPoint p(where.h - size_.left, where.v - size_.top);
  CView* leaving = mouseOverView_;
  // Cleared before the call so a handler that calls back finds no view to leave.
  mouseOverView_ = nullptr;
  leaving->onMouseExited(p, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
  const CPoint local(where.h - size_.left, where.v - size_.top);
  return offerTopDown(local, buttons, [&](CView* child) { return child->onWheel(local, distance, buttons); });
}

long CViewContainer::onKeyDown(VstKeyCode& key) {
  const std::vector<CView*> snapshot = children_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    // Keys go to visible children top down whatever the pointer's place; the first to answer 1
    // ends the search.
    if (isChild(*it) && (*it)->isVisible() && (*it)->onKeyDown(key) == 1) return 1;
  }
  return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& key) {
  const std::vector<CView*> snapshot = children_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (isChild(*it) && (*it)->isVisible() && (*it)->onKeyUp(key) == 1) return 1;
  }
  return -1;
}
