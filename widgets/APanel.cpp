/*
 * Holds a tree of components. It paints children clipped to their own rectangles between a
 * background and a foreground pass, repaints only dirty parts through clean flags and dirtyArea_,
 * and routes the mouse to the topmost child under the pointer. Nested panels forward popups and
 * background drawing up to the root, shifting coordinates by their position, and the root keeps
 * the single shown popup. entered_, the component that took a mouse-down, gets the drags and
 * mouse-up that follow, while hover_ tracks mouse-over separately. Guard flags stop a drawing or
 * idle pass from re-entering itself.
 */
#include "widgets/APanel.h"

#include <algorithm>
#include <vector>

#include "platform/gui/CDrawContext.h"
#include "widgets/AButton.h"
#include "widgets/AFrame.h"
#include "widgets/AWindow.h"
#include "widgets/GuiInterface.h"

namespace {

// Whether the two rectangles overlap or share an edge.
bool touches(const CRect& a, const CRect& b) {
  // Edges count: rectangles meeting where right equals left still touch, so a neighbour sharing a
  // border is repainted.
  return !(a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top);
}

CRect intersection(const CRect& a, const CRect& b) {
  if (a.isEmpty() || b.isEmpty()) return CRect::none();
  CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  return r.isEmpty() ? CRect::none() : r;
}

// Restores the context's clip when the scope ends.
class SavedClip {
 public:
  explicit SavedClip(CDrawContext* context) : context_(context) { context_->getClipRect(clip_); }
  ~SavedClip() { context_->setClipRect(clip_); }
  // Clips to `area` within the saved clip; false when nothing is left.
  bool clipTo(const CRect& area) {
    const CRect r = intersection(area, clip_);
    if (r.isEmpty()) return false;
    context_->setClipRect(r);
    return true;
  }
  void restore() { context_->setClipRect(clip_); }

 private:
  CDrawContext* context_;
  CRect clip_;
};

}  // namespace

APanel::APanel(InstrumentInterface* instrument, GuiInterface* gui) : AContainer(this), gui_(gui), instrument_(instrument) {}

APanel::~APanel() {
  // A popup outliving the root must not reach back into it.
  if (popup_ != nullptr && popup_->getParent() == this) popup_->setParent(nullptr);
  popup_ = nullptr;
}

CRect APanel::childArea(const AComponent* child, int ox, int oy) {
  CRect r(ox + child->getX(), oy + child->getY(), ox + child->getX() + child->getWidth(),
          oy + child->getY() + child->getHeight());
  return r.normalize();
}

AFrame* APanel::getFrame() const {
  if (frame_ != nullptr) return frame_;
  return AComponent::getFrame();
}

int APanel::getAbsoluteX(bool screen) const {
  int x = AComponent::getAbsoluteX(screen);
  if (screen && frame_ != nullptr) x += frame_->getOriginX();
  return x;
}

int APanel::getAbsoluteY(bool screen) const {
  int y = AComponent::getAbsoluteY(screen);
  if (screen && frame_ != nullptr) y += frame_->getOriginY();
  return y;
}

// ---- drawing ----

void APanel::paint(CDrawContext* context, int ox, int oy) {
  if (paintGuard_) return;
  paintGuard_ = true;
  const CRect area = CRect(ox, oy, ox + width_, oy + height_).normalize();
  drawBackground(context, area, CPoint(0, 0), 255);
  {
    SavedClip clip(context);
    for (std::size_t i = 0; i < children().size(); ++i) {
      AComponent* child = children()[i];
      // Children are painted in list order, later ones over earlier. Each is clipped to its
      // rectangle within the saved clip, and a child wholly outside is skipped.
      if (clip.clipTo(childArea(child, ox, oy))) child->paint(context, ox + child->getX(), oy + child->getY());
      // Resetting lets the next child clip against the original region, not the previous child's.
      clip.restore();
    }
  }
  drawForeground(context, area, CPoint(0, 0), 255);
  paintGuard_ = false;
}

void APanel::drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) {
  if (paintGuard_) return;
  paintGuard_ = true;
  SavedClip clip(context);
  if (clip.clipTo(area)) {
    // The area's position within the panel, with min covering a negative width or height; for
    // example, area left 130 with ox 100 gives 30.
    const CPoint offset(area.left - std::min(ox, ox + width_), area.top - std::min(oy, oy + height_));
    drawBackground(context, area, offset, 255);
    for (std::size_t i = 0; i < children().size(); ++i) {
      AComponent* child = children()[i];
      const CRect part = intersection(area, childArea(child, ox, oy));
      if (part.isEmpty() || !clip.clipTo(part)) continue;
      child->drawClipped(context, ox + child->getX(), oy + child->getY(), part);
    }
    // The loop left the clip on the last child's part, so the full area is restored for the
    // foreground.
    clip.clipTo(area);
    drawForeground(context, area, offset, 255);
  }
  paintGuard_ = false;
}

void APanel::drawIfDirty(CDrawContext* context, int ox, int oy, CRect& painted) {
  if (paintGuard_ || dirtyDrawGuard_) return;
  dirtyDrawGuard_ = true;
  // A dirty panel repaints whole, and its bounds enter painted, which later siblings are tested
  // against.
  if (!clean_) {
    paint(context, ox, oy);
    markSubtreeClean();
    unionRect(painted, CRect(ox, oy, ox + width_, oy + height_).normalize());
  } else {
    if (!dirtyArea_.isEmpty()) {
      // What children and popups left: background and children inside it.
      CRect area = dirtyArea_;
      area.offset(ox, oy);
      dirtyArea_ = CRect::none();
      drawClipped(context, ox, oy, area);
      unionRect(painted, area);
    }
    SavedClip clip(context);
    for (std::size_t i = 0; i < children().size(); ++i) {
      AComponent* child = children()[i];
      const CRect r = childArea(child, ox, oy);
      if (clip.clipTo(r)) {
        if (!painted.isEmpty() && touches(painted, r)) {
          // Lies on something repainted in this pass: repaint it whole.
          child->paint(context, ox + child->getX(), oy + child->getY());
          // Panels clear their whole subtree, since their children were painted along with them.
          if (auto* panel = dynamic_cast<APanel*>(child)) panel->markSubtreeClean();
          else child->setClean(true);
          unionRect(painted, r);
        } else {
          child->drawIfDirty(context, ox + child->getX(), oy + child->getY(), painted);
        }
      }
      clip.restore();
    }
    // The foreground covers everything painted so far, given with its offset from the panel's
    // origin.
    drawForeground(context, painted, CPoint(painted.left - ox, painted.top - oy), 255);
  }
  dirtyDrawGuard_ = false;
}

void APanel::markSubtreeClean() {
  clean_ = true;
  dirtyArea_ = CRect::none();
  for (AComponent* child : children()) {
    if (auto* panel = dynamic_cast<APanel*>(child)) panel->markSubtreeClean();
    else child->setClean(true);
  }
}

void APanel::drawPopup(CDrawContext* context, int ox, int oy, CRect& painted) {
  if (popup_ == nullptr) return;
  SavedClip clip(context);
  if (clip.clipTo(childArea(popup_, ox, oy))) popup_->paint(context, ox + popup_->getX(), oy + popup_->getY());
  // Marked clean whether or not any of it lay inside the clip.
  popup_->markSubtreeClean();
  unionRect(painted, popup_->getBounds());
}

void APanel::drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) {
  // Each level adds its own position to the offset, so the component holding the background
  // receives the area's place in its own coordinates; a panel with no parent draws nothing here.
  if (parent_ != nullptr) parent_->drawBackground(context, area, CPoint(offset.h + x_, offset.v + y_), alpha);
}

void APanel::drawForeground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) {}

bool APanel::isClean() const {
  if (!clean_ || !dirtyArea_.isEmpty()) return false;
  for (const AComponent* child : children()) {
    if (!child->isClean()) return false;
  }
  // A panel is clean only when it, its dirty area, every child and the shown popup all are.
  return popup_ == nullptr || popup_->isClean();
}

// ---- idle and mouse ----

void APanel::idle() {
  if (idleGuard_) return;
  idleGuard_ = true;
  if (popup_ != nullptr) popup_->idle();
  // If listChanged_ becomes set during the loop, the remaining children are skipped this time.
  listChanged_ = false;
  for (std::size_t i = 0; i < children().size() && !listChanged_; ++i) children()[i]->idle();
  idleGuard_ = false;
}

void APanel::enter(AComponent* child) {
  if (child == entered_) return;
  // The new child hears mouseEntered before the old one hears mouseExited, and entered_ is updated
  // first so a re-entrant call sees the new target.
  child->mouseEntered();
  AComponent* previous = entered_;
  entered_ = child;
  if (previous != nullptr) previous->mouseExited();
}

bool APanel::onMouseOver(int x, int y) {
  if (popup_ != nullptr && popup_->hitTest(x, y)) {
    enter(popup_);
    return popup_->onMouseOver(x - popup_->getX(), y - popup_->getY());
  }
  // A copy, since handlers may add or remove children; contains skips any removed meanwhile.
  // Reverse order tries the topmost child first.
  const std::vector<AComponent*> snapshot = children();
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    AComponent* child = *it;
    if (!contains(child) || !child->hitTest(x, y)) continue;
    // A child returning false lets the pointer fall through to the children beneath it.
    if (!child->onMouseOver(x - child->getX(), y - child->getY())) continue;
    if (child != hover_) {
      AComponent* previous = hover_;
      hover_ = child;
      if (previous != nullptr) previous->onMouseLeave();
    }
    return true;
  }
  if (hover_ != nullptr) {
    AComponent* previous = hover_;
    hover_ = nullptr;
    previous->onMouseLeave();
  }
  return false;
}

bool APanel::onMouseDown(int x, int y, int buttons) {
  if (popup_ != nullptr && popup_->hitTest(x, y)) {
    AWindow* popup = popup_;
    enter(popup);
    popup->onMouseDown(x - popup->getX(), y - popup->getY(), buttons);
    return true;
  }
  const std::vector<AComponent*> snapshot = children();
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    AComponent* child = *it;
    if (!contains(child) || !child->isVisible() || !child->hitTest(x, y)) continue;
    enter(child);
    // Each hit child is entered in turn, even when it declines the press and a lower one takes it.
    if (child->onMouseDown(x - child->getX(), y - child->getY(), buttons)) return true;
  }
  // An unclaimed press marks the panel for a whole repaint at the next drawIfDirty.
  clean_ = false;
  if (entered_ != nullptr) {
    AComponent* previous = entered_;
    entered_ = nullptr;
    previous->mouseExited();
  }
  return false;
}

bool APanel::onMouseDrag(int x, int y, int buttons) {
  if (entered_ == nullptr) return false;
  // Drags and releases go to the component that took the press, in that component's coordinates,
  // even after the pointer has left it.
  return entered_->onMouseDrag(x - entered_->getX(), y - entered_->getY(), buttons);
}

bool APanel::onMouseUp(int x, int y, int buttons) {
  if (entered_ == nullptr) return false;
  entered_->onMouseUp(x - entered_->getX(), y - entered_->getY(), buttons);
  return true;
}

bool APanel::onMouseLeave() {
  if (hover_ != nullptr) {
    AComponent* previous = hover_;
    hover_ = nullptr;
    previous->onMouseLeave();
  }
  return true;
}

void APanel::mouseExited() {
  if (entered_ == nullptr) return;
  AComponent* previous = entered_;
  entered_ = nullptr;
  previous->mouseExited();
}

AComponent* APanel::componentAt(int x, int y) {
  for (AComponent* child : children()) {
    // Unlike mouse handling, this search runs in list order and descends into the first hit child;
    // the panel itself is returned when no child is hit.
    if (child->hitTest(x, y)) return child->componentAt(x - child->getX(), y - child->getY());
  }
  return this;
}

void APanel::onMouseLocation(int x, int y) {
  const std::vector<AComponent*> snapshot = children();
  for (AComponent* child : snapshot) {
    if (contains(child)) child->onMouseLocation(x, y);
  }
}

void APanel::setVisible(bool visible) {
  // Only the children change; the panel's own visibility is not touched here.
  for (AComponent* child : children()) child->setVisible(visible);
}

// ---- children ----

void APanel::childLeaving(AComponent* child) {
  // Dropping the references keeps later mouse events from reaching a removed child.
  if (entered_ == child) entered_ = nullptr;
  if (hover_ == child) hover_ = nullptr;
}

void APanel::removeChild(AComponent* child) {
  if (!contains(child)) return;
  // Every area left before the next draw is repainted, not only the last.
  unionRect(dirtyArea_, CRect(child->getX(), child->getY(), child->getX() + child->getWidth(),
                              child->getY() + child->getHeight()));
  AContainer::removeChild(child);
}

void APanel::childChanged(AComponent* child) { child->setClean(false); }

// ---- popups ----

bool APanel::showPopup(AWindow* popup) {
  if (popup == nullptr) return false;
  if (!isRoot()) {
    // Moves the popup from this panel's coordinates into the parent's, so at the root it is in
    // root coordinates.
    popup->setPosition(popup->getX() + x_, popup->getY() + y_);
    return parent_->showPopup(popup);
  }
  if (popup_ != nullptr) {
    if (popup_ == popup) return true;
    // A shown non-transient popup refuses a transient one; any other replacement closes the old
    // popup first.
    if (!popup_->isTransient() && popup->isTransient()) return false;
    closePopup(nullptr);
  }
  if (frame_ != nullptr) {
    // The frame's visible rectangle in the tree's own (root) coordinates.
    CRect visible = frame_->visibleRect();
    visible.offset(-frame_->getViewSize().left, -frame_->getViewSize().top);
    int x = popup->getX();
    int y = popup->getY();
    if (x + popup->getWidth() > visible.right) x = visible.right - popup->getWidth();
    if (x < visible.left) x = visible.left;
    // Keeps 30 pixels clear at the bottom: with visible bottom 600, a 43-pixel popup at y 550
    // moves to 527. The left and top checks come last, so they win for popups too large to fit.
    if (y + popup->getHeight() > visible.bottom - 30) y = visible.bottom - 30 - popup->getHeight();
    if (y < visible.top) y = visible.top;
    popup->setPosition(x, y);
  }
  popup->willShow();
  popup->setParent(this);
  popup_ = popup;
  popup->invalidate();
  return true;
}

void APanel::closePopup(AWindow* popup) {
  if (!isRoot()) {
    parent_->closePopup(popup);
    return;
  }
  // Null closes whatever is shown; a popup that is not the shown one is ignored.
  if (popup_ == nullptr || (popup != nullptr && popup != popup_)) return;
  if (entered_ == popup_) entered_ = nullptr;
  if (frame_ != nullptr) frame_->setDirty(true);
  // The area under the popup is repainted at the next pass.
  unionRect(dirtyArea_, popup_->getBounds());
  // Detached, so a closed popup never reaches back into a tree that is gone.
  if (popup_->getParent() == this) popup_->setParent(nullptr);
  popup_ = nullptr;
}

AWindow* APanel::getPopup() const {
  if (popup_ != nullptr) return popup_;
  return parent_ != nullptr ? parent_->getPopup() : nullptr;
}

void APanel::setAutoScroll(bool autoScroll) {
  if (parent_ != nullptr) parent_->setAutoScroll(autoScroll);
  else if (frame_ != nullptr) frame_->setAutoScroll(autoScroll);
}

AButton* APanel::addButton(int lookIndex, int x, int y) {
  // Without a GUI interface the button is made with a null look.
  const ButtonDescriptor* look = gui_ != nullptr ? gui_->buttonLookAt(lookIndex) : nullptr;
  auto* button = new AButton(look, instrument_);
  button->setPosition(x, y);
  addChild(button);
  return button;
}
