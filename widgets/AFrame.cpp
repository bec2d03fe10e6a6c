#include "widgets/AFrame.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "widgets/APanel.h"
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

void AFrame::draw(CDrawContext* context) {
  if (root_ == nullptr) return;
  if (offscreen_ == nullptr) {
    offscreen_ = new COffscreenContext(parentFrame_, root_->getWidth(), root_->getHeight(), kBlackCColor);
    root_->setClean(false);
  }
  CRect painted = CRect::none();
  root_->drawIfDirty(offscreen_, 0, 0, painted);
  root_->drawPopup(offscreen_, 0, 0, painted);
  CRect dest(size_.left - origin_.h, size_.top - origin_.v, size_.right - origin_.h, size_.bottom - origin_.v);
  offscreen_->copyFrom(context, dest.normalize(), CPoint(0, 0));
  offscreen_->resetClipRect();
  // A redraw of only part of the control (another view's area) may have
  // repainted widgets outside that part: their pixels reach the screen at
  // the next redraw, which this asks for.
  if (!painted.isEmpty()) {
    painted.offset(size_.left, size_.top);
    CRect clip;
    context->getClipRect(clip);
    const bool shown = clip.left <= painted.left && clip.top <= painted.top && painted.right <= clip.right &&
                       painted.bottom <= clip.bottom;
    if (!shown) setDirty(true);
  }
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
  if (root_ != nullptr && !root_->isClean()) setDirty(true);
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
