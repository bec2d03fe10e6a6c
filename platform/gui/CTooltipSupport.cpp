/*
 * Tracks the one view under the pointer that has tooltip text, times its rest with the frame's
 * clock, and shows or hides the tooltip through the frame.
 */
#include "platform/gui/CTooltipSupport.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/CView.h"

CTooltipSupport::CTooltipSupport(CFrame* frame, int delayMs) : frame_(frame), delayMs_(delayMs) {
  if (frame_ != nullptr) frame_->setTooltipSupport(this);
}

CTooltipSupport::~CTooltipSupport() {
  if (frame_ == nullptr) return;
  hide();
  if (frame_->getTooltipSupport() == this) frame_->setTooltipSupport(nullptr);
}

void CTooltipSupport::hide() {
  if (shown_ && frame_ != nullptr) frame_->hideTooltip();
  shown_ = false;
}

void CTooltipSupport::onMouseMoved(CView* viewUnderPointer, const CPoint& where) {
  CView* view = viewUnderPointer != nullptr && !viewUnderPointer->getTooltipText().empty() ? viewUnderPointer : nullptr;
  // Moves within the same view keep the timer and any suppression left by a click.
  if (view == view_) return;
  hide();
  view_ = view;
  where_ = where;
  suppressed_ = false;
  if (frame_ != nullptr) since_ = frame_->now();
}

void CTooltipSupport::onMouseDown(const CPoint& where) {
  hide();
  suppressed_ = true;
}

void CTooltipSupport::onIdle() {
  if (frame_ == nullptr || view_ == nullptr || shown_ || suppressed_) return;
  if (frame_->now() - since_ < delayMs_) return;
  frame_->showTooltip(view_->getTooltipText(), where_);
  shown_ = true;
}

void CTooltipSupport::viewRemoved(const CView* view) {
  // Also clears the tracked view when the removed view is a container holding it.
  if (view_ == nullptr || (view != view_ && !view_->isInside(view))) return;
  hide();
  view_ = nullptr;
}
