/*
 * Keeps a list of areas to repaint and turns it into drawing. invalidRect and dirty views feed
 * invalid_; redraw consolidates it, records it in shown_, then either hands it to the window
 * (which later calls paintWindow) or draws each rectangle into the frame's own picture. drawArea
 * draws the views and then the tooltip box on top. idle delivers posted clicks, lets the tooltip
 * support run, then redraws. Keys go to the focus view first, and mouse calls record the pointer
 * and inform the tooltip support before reaching the container.
 */
#include "platform/gui/CFrame.h"

#include <chrono>

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CTooltipSupport.h"
#include "platform/gui/FrameWindow.h"

namespace {
// The default clock, also put back when setClock gets an empty function.
std::int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Right and bottom are clamped to left and top, so a reversed rectangle becomes zero-sized instead
// of negative.
juce::Rectangle<int> toJuce(const CRect& r) {
  return juce::Rectangle<int>::leftTopRightBottom(r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom));
}
}  // namespace

// The frame's own rectangle starts at (0, 0): size (10, 20, 310, 220) gives a frame of (0, 0, 300,
// 200) at position (10, 20).
CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, size.getWidth(), size.getHeight())),
      position_(size.left, size.top),
      systemWindow_(systemWindow),
      editor_(editor),
      clock_(steadyMilliseconds) {
  // The whole frame starts invalid, so the first redraw paints everything.
  invalidateAll();
  if (systemWindow != nullptr)
    window_ = lumo::gui::FrameWindow::open(*this, systemWindow, position_, size.getWidth(), size.getHeight());
  // A picture is also made when a window was asked for but none was opened.
  if (window_ == nullptr) picture_ = blankPicture();
}

juce::Image CFrame::blankPicture() const {
  // At least 1 x 1 pixels, so a zero-sized frame still gets a valid, cleared image.
  return juce::Image(juce::Image::RGB, std::max(1, size_.getWidth()), std::max(1, size_.getHeight()), true);
}

CFrame::~CFrame() {
  // The window calls into the frame: it goes first.
  window_.reset();
  if (tooltips_ != nullptr) tooltips_->frameClosing();
  focusView_ = nullptr;
  removeAll(true);
}

void* CFrame::getNativeWindow() const { return window_ != nullptr ? window_->nativeHandle() : nullptr; }

juce::Component* CFrame::getComponent() const { return window_ != nullptr ? &window_->component() : nullptr; }

bool CFrame::getPosition(CCoord& x, CCoord& y) const {
  x = position_.h;
  y = position_.v;
  return true;
}

CPoint CFrame::toScreen(const CPoint& framePoint) const {
  if (window_ == nullptr) return framePoint;
  const auto p = window_->component().localPointToGlobal(juce::Point<int>(framePoint.h, framePoint.v));
  return CPoint(p.x, p.y);
}

// Normalized, then cut to the frame: (-5, -5, 10, 10) becomes (0, 0, 10, 10). Areas wholly outside
// are dropped.
void CFrame::invalidRect(const CRect& rect) {
  CRect r = rect;
  r.normalize();
  r.bound(size_);
  if (!r.isEmpty()) invalid_.add(toJuce(r));
}

// Depth-first over the whole tree. The frame's own dirty flag is skipped here because redraw turns
// it into invalidateAll.
void CFrame::collectDirty(CView* view) {
  if (view != this && view->isDirty()) {
    view->setDirty(false);
    invalidRect(view->getFrameRect());
  }
  if (view->isContainer()) {
    auto* container = static_cast<CViewContainer*>(view);
    for (int i = 0; i < container->getNbViews(); ++i) collectDirty(container->getView(i));
  }
}

void CFrame::redraw() {
  // exchange clears the flag before the walk, so a view marked dirty from another thread meanwhile
  // sets it again for the next redraw.
  if (dirtyViews_.exchange(false)) collectDirty(this);
  if (isDirty()) {
    CView::setDirty(false);
    invalidateAll();
  }
  if (invalid_.isEmpty()) return;
  invalid_.consolidate();
  // The region is copied and cleared first, so areas invalidated while drawing wait for the next
  // redraw.
  const juce::RectangleList<int> region = invalid_;
  invalid_.clear();
  shown_.add(region);
  // A window draws the views when it paints (paintWindow).
  if (window_ != nullptr) {
    window_->repaint(region);
    return;
  }
  // Headless: each rectangle gets a context limited to it.
  for (const auto& r : region) {
    const CRect area(r.getX(), r.getY(), r.getRight(), r.getBottom());
    CDrawContext context(picture_, area);
    drawArea(context, area);
  }
}

void CFrame::drawArea(CDrawContext& context, const CRect& area) {
  drawRect(&context, area);
  const CRect tip = tooltipRect();
  // Drawn after the views so the box lies on top, and only where the area meets it.
  if (!tooltipText_.empty() && tip.rectOverlap(area)) {
    context.setClipRect(area);
    context.setFillColor(CColor(255, 255, 225));
    context.setFrameColor(kBlackCColor);
    context.setFontColor(kBlackCColor);
    context.setFont(kNormalFontSmall);
    // Right and bottom less one, so the fill and the outline cover exactly the tooltip rectangle's
    // pixels.
    context.drawRect(CRect(tip.left, tip.top, tip.right - 1, tip.bottom - 1), kDrawFilledAndStroked);
    context.drawString(tooltipText_, CRect(tip.left + 4, tip.top, tip.right - 4, tip.bottom), false, kLeftText);
  }
}

void CFrame::paintWindow(juce::Graphics& g) {
  // Paint requests outside the frame's size draw nothing.
  const auto clip = g.getClipBounds().getIntersection(juce::Rectangle<int>(size_.getWidth(), size_.getHeight()));
  if (clip.isEmpty()) return;
  const CRect area(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());
  CDrawContext context(g, area);
  drawArea(context, area);
}

juce::RectangleList<int> CFrame::takeShownRegion() {
  juce::RectangleList<int> shown;
  shown.swapWith(shown_);
  return shown;
}

void CFrame::postClick(const CPoint& where, long buttons) { postedClicks_.emplace_back(where, buttons); }

void CFrame::idle() {
  // A nested idle, for example from a modal box, returns at once.
  if (insideIdle_) return;
  insideIdle_ = true;
  std::vector<std::pair<CPoint, long>> clicks;
  // Clicks posted while these are delivered wait for the next idle.
  clicks.swap(postedClicks_);
  for (auto& [where, buttons] : clicks) {
    // The handlers take the point by non-const reference, so each gets its own copy.
    CPoint down = where, up = where;
    onMouseDown(down, buttons);
    onMouseUp(up, buttons);
  }
  if (tooltips_ != nullptr) tooltips_->onIdle();
  redraw();
  insideIdle_ = false;
}

const juce::Image& CFrame::render() {
  redraw();
  if (window_ != nullptr) {
    // The window keeps no picture: one is drawn whole for the caller.
    if (picture_.isNull()) picture_ = blankPicture();
    CDrawContext context(picture_, size_);
    drawArea(context, size_);
  }
  return picture_;
}

void CFrame::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
  // Black goes under the container's background, and the caller's fill colour is restored.
  const CColor saved = context->getFillColor();
  context->setFillColor(kBlackCColor);
  context->fillRect(rect);
  context->setFillColor(saved);
  CViewContainer::drawBackgroundRect(context, rect);
}

void CFrame::setFocusView(CView* view) {
  if (view == focusView_) return;
  CView* leaving = focusView_;
  // The field changes before looseFocus and takeFocus run, so both already see the new focus view.
  focusView_ = view;
  if (leaving != nullptr) leaving->looseFocus();
  if (view != nullptr) view->takeFocus();
}

void CFrame::viewLeaving(const CView* view) {
  // Also cleared when the focus view lies inside the view that leaves.
  if (focusView_ != nullptr && (focusView_ == view || focusView_->isInside(view))) focusView_ = nullptr;
  if (tooltips_ != nullptr) tooltips_->viewRemoved(view);
}

long CFrame::onKeyDown(VstKeyCode& key) {
  if (focusView_ != nullptr && focusView_->onKeyDown(key) == 1) return 1;
  return CViewContainer::onKeyDown(key);
}

long CFrame::onKeyUp(VstKeyCode& key) {
  if (focusView_ != nullptr && focusView_->onKeyUp(key) == 1) return 1;
  return CViewContainer::onKeyUp(key);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
  lastMouse_ = where;
  if (tooltips_ != nullptr) tooltips_->onMouseDown(where);
  return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
  lastMouse_ = where;
  return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
  lastMouse_ = where;
  // Tooltips are not updated while a view holds the mouse down.
  if (tooltips_ != nullptr && getMouseDownView() == nullptr) tooltips_->onMouseMoved(getViewAt(where), where);
  return CViewContainer::onMouseMoved(where, buttons);
}

void CFrame::onMouseExited(CPoint& where, const long& buttons) {
  if (tooltips_ != nullptr) tooltips_->onMouseMoved(nullptr, where);
  CViewContainer::onMouseExited(where, buttons);
}

void CFrame::setClock(std::function<std::int64_t()> clock) { clock_ = clock ? std::move(clock) : steadyMilliseconds; }

CRect CFrame::tooltipRect() const {
  if (tooltipText_.empty()) return CRect();
  const juce::Font font = lumo::gui::toJuceFont(*kNormalFontSmall);
  const int width = static_cast<int>(font.getStringWidthFloat(juce::String::fromUTF8(tooltipText_.c_str()))) + 10;
  const int height = 18;
  int x = tooltipAt_.h + 8;
  int y = tooltipAt_.v + 18;
  // Pointer (290, 50), width 60, frame right 300: 298 + 60 > 300, so x becomes 240. If there is no
  // room below, the box goes above the pointer.
  if (x + width > size_.right) x = size_.right - width;
  if (y + height > size_.bottom) y = tooltipAt_.v - height - 4;
  x = std::max(0, x);
  y = std::max(0, y);
  return CRect(x, y, x + width, y + height);
}

void CFrame::showTooltip(const std::string& text, const CPoint& where) {
  // Hiding first invalidates the old box's area.
  hideTooltip();
  tooltipText_ = text;
  tooltipAt_ = where;
  invalidRect(tooltipRect());
}

void CFrame::hideTooltip() {
  if (tooltipText_.empty()) return;
  // Invalidate before clearing, since tooltipRect is empty once the text is.
  invalidRect(tooltipRect());
  tooltipText_.clear();
}
