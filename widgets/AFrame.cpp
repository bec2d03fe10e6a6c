#include "widgets/AFrame.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "widgets/APanel.h"
#include "widgets/AWindow.h"
#include "widgets/GuiInterface.h"

AFrame::AFrame(const CRect& size, CControlListener* listener, long tag, const CPoint& originOffset,
               CFrame* parentFrame, InstrumentInterface* instrument, GuiInterface* gui)
    : CControl(size, listener, tag), parentFrame_(parentFrame), origin_(originOffset), instrument_(instrument),
      gui_(gui) {}

AFrame::~AFrame() {
  hideVSTGUIView();
  delete root_;
  delete offscreen_;
}

std::int64_t AFrame::now() const { return parentFrame_ != nullptr ? parentFrame_->now() : currentTimeMs(); }

void AFrame::setRoot(APanel* root) {
  root_ = root;
  if (root_ != nullptr) root_->setFrame(this);
}

void AFrame::shutdown() {
  hideVSTGUIView();
  if (root_ != nullptr) root_->setVisible(false);
  delete offscreen_;
  offscreen_ = nullptr;
}

// ---- drawing ----

void AFrame::setDirty(bool dirty) {
  // The tree knows what changed: its dirty widgets are repainted and shown
  // area by area at the next idle or draw. A flag on the whole control would
  // copy all of it to the screen.
  if (!dirty) CControl::setDirty(false);
}

void AFrame::paintDirtyWidgets(const CRect& shownNow) {
  if (root_ == nullptr) return;
  if (offscreen_ == nullptr) {
    offscreen_ = new COffscreenContext(parentFrame_, root_->getWidth(), root_->getHeight(), kBlackCColor);
    root_->setClean(false);
  }
  if (root_->isClean()) return;
  CRect painted = CRect::none();
  root_->drawIfDirty(offscreen_, 0, 0, painted);
  // The popup lies above the tree: repainted when it changed or when the
  // tree was repainted under it.
  AWindow* popup = root_->getPopup();
  if (popup != nullptr && (!popup->isClean() || painted.rectOverlap(popup->getBounds())))
    root_->drawPopup(offscreen_, 0, 0, painted);
  offscreen_->resetClipRect();
  if (painted.isEmpty()) return;
  // Root coordinates to the toolkit frame's: what draw() copies lands there.
  CPoint topLeft(size_.left - origin_.h + painted.left, size_.top - origin_.v + painted.top);
  localToFrame(topLeft);
  const CRect area(topLeft.h, topLeft.v, topLeft.h + painted.getWidth(), topLeft.v + painted.getHeight());
  const bool alreadyShown = shownNow.left <= area.left && shownNow.top <= area.top && area.right <= shownNow.right &&
                            area.bottom <= shownNow.bottom;
  CFrame* frame = getFrame();
  if (frame != nullptr && !alreadyShown) frame->invalidRect(area);
}

void AFrame::draw(CDrawContext* context) {
  if (root_ == nullptr) return;
  // Widgets that changed since the idle are painted first; what lies outside
  // the part being drawn now reaches the screen at the next redraw.
  CRect clip;
  context->getClipRect(clip);
  CPoint clipTopLeft(clip.left, clip.top);
  localToFrame(clipTopLeft);
  paintDirtyWidgets(CRect(clipTopLeft.h, clipTopLeft.v, clipTopLeft.h + clip.getWidth(),
                          clipTopLeft.v + clip.getHeight()));
  CRect dest(size_.left - origin_.h, size_.top - origin_.v, size_.right - origin_.h, size_.bottom - origin_.v);
  offscreen_->copyFrom(context, dest.normalize(), CPoint(0, 0));
}

// ---- mouse ----

CMouseEventResult AFrame::onMouseDown(CPoint& where, const long& buttons) {
  if (root_ == nullptr) return kMouseDownHandledNoTracking;
  root_->onMouseDown(rootX(where), rootY(where), static_cast<int>(buttons));
  buttonDown_ = true;
  buttonsAtDown_ = buttons;
  lastDrag_ = where;
  return onMouseMoved(where, buttons);
}

CMouseEventResult AFrame::onMouseMoved(CPoint& where, const long& buttons) {
  lastMove_ = where;
  if (root_ == nullptr || (buttons & (kLButton | kRButton)) == 0) return kMouseEventHandled;
  if (where != lastDrag_ && buttons == buttonsAtDown_) {
    lastDrag_ = where;
    root_->onMouseDrag(rootX(where), rootY(where), static_cast<int>(buttons));
  }
  return kMouseEventHandled;
}

CMouseEventResult AFrame::onMouseUp(CPoint& where, const long& buttons) {
  if (root_ == nullptr) return kMouseEventHandled;
  root_->onMouseUp(rootX(where), rootY(where), static_cast<int>(buttons));
  buttonDown_ = false;
  return kMouseEventHandled;
}

bool AFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
  return wheelScroll(nullptr, where, distance);
}

bool AFrame::wheelScroll(CDrawContext* context, const CPoint& where, float distance) { return root_ != nullptr; }

bool AFrame::keyDown(VstKeyCode& key) { return root_ != nullptr && root_->onKeyDown(key); }

bool AFrame::keyUp(VstKeyCode& key) { return root_ != nullptr && root_->onKeyUp(key); }

// ---- idle ----

void AFrame::idleWork(int x, int y) {
  if (gui_ != nullptr) gui_->deliverPendingChanges();
  if (root_ == nullptr) return;
  const CPoint at(x, y);
  if (at != lastHover_) {
    if (!buttonDown_) root_->onMouseOver(rootX(at), rootY(at));
    lastHover_ = at;
  }
  root_->idle();
}

void AFrame::idle(int x, int y) {
  idleWork(x, y);
  paintDirtyWidgets(CRect::none());
}

void AFrame::idle() { idle(lastMove_.h, lastMove_.v); }

void AFrame::idleWithInvalid(int x, int y) {
  idleWork(x, y);
  if (root_ != nullptr && !root_->isClean()) invalid();
}

void AFrame::notifyMouseLocation(int x, int y) {
  if (root_ != nullptr) root_->onMouseLocation(x, y);
}

CRect AFrame::visibleRect() const {
  CRect r = size_;
  return r.normalize();
}

// ---- overlay views ----

void AFrame::showVSTGUIView(CView* view) {
  hideVSTGUIView();
  if (view == nullptr || parentFrame_ == nullptr) return;
  overlay_ = view;
  view->remember();
  parentFrame_->addView(view);
  view->takeFocus();
}

void AFrame::hideVSTGUIView(CView* view) {
  if (overlay_ == nullptr || (view != nullptr && view != overlay_)) return;
  CView* leaving = overlay_;
  overlay_ = nullptr;
  // The toolkit frame gives back the reference it holds; a frame that let
  // the view go already did (when it closes, it releases all its views).
  if (parentFrame_ != nullptr && parentFrame_->isChild(leaving)) parentFrame_->removeView(leaving, true);
}
