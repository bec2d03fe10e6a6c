/*
 * Maps a model rectangle onto the pane's content area and runs its two scroll bars: each is a
 * track with a thumb and, when its zoom fraction is not zero, a zoom area with a handle. Zoom and
 * scroll, both kept in 0..1, set the visible window: visibleShare gives its width as a share of
 * the range, and scroll places it in the rest. modelToPixel, pixelToModel and drawClipped all use
 * this same window. A paint stores the drawing context and origin, fills the background, calls
 * paintContent under a clip, draws the bars, then clears the context, so the model-coordinate
 * drawing helpers do nothing outside a paint. A press picks one role (zoom drag, thumb drag, track
 * jump, option menu or content press), and the flags it sets steer the drags and the release that
 * follow.
 */
#include "widgets/LumoScrollablePane.h"

#include <algorithm>
#include <vector>

#include "platform/gui/CDrawContext.h"
#include "platform/gui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/APanel.h"

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The visible share of a range at zoom z: one model unit at 0, all of it at 1.
float visibleShare(float range, float zoom) {
  // A range that is not positive, or is NaN, is shown whole.
  if (!(range > 0.0f)) return 1.0f;
  // Range 10: zoom 0 shows 1/10, zoom 0.5 shows (9*0.5+1)/10 = 0.55, zoom 1 shows all. A range
  // under one unit gives a share of 1 or more at any zoom, capped at 1, so it is always shown
  // whole.
  return std::min(1.0f, ((range - 1.0f) * zoom + 1.0f) / range);
}
}  // namespace

LumoScrollablePane::LumoScrollablePane(int width, int height, float xMin, float xMax, float yMin, float yMax,
                                       int horizontalBarHeight, int verticalBarWidth, const CColor& background,
                                       const CColor& track, const CColor& thumb, const CColor& spare,
                                       const CColor& zoomHandle, const CColor& corner)
    : background_(background),
      verticalBarWidth_(static_cast<float>(verticalBarWidth)),
      horizontalBarHeight_(static_cast<float>(horizontalBarHeight)),
      track_(track),
      thumb_(thumb),
      spare_(spare),
      zoomHandle_(zoomHandle),
      corner_(corner) {
  // Sets the content size from the bar sizes already set above, before initialise, so the pane is
  // usable at once.
  LumoScrollablePane::setBounds(0, 0, width, height);
  initialise(xMin, xMax, yMin, yMax);
}

LumoScrollablePane::~LumoScrollablePane() = default;

void LumoScrollablePane::initialise(float xMin, float xMax, float yMin, float yMax) {
  xMin_ = xMin;
  xMax_ = xMax;
  yMin_ = yMin;
  yMax_ = yMax;
  rangeX_ = xMax - xMin;
  rangeY_ = yMax - yMin;
  // Zoom is left as it was: a new range keeps the zoom but goes back to the left edge and the
  // vertical middle, and any drag in progress stops being followed.
  scrollY_ = 0.5f;
  scrollX_ = 0.0f;
  thumbDragX_ = thumbDragY_ = zoomDragX_ = zoomDragY_ = false;
}

void LumoScrollablePane::setRange(float xMin, float xMax, float yMin, float yMax) {
  initialise(xMin, xMax, yMin, yMax);
  invalidate();
}

void LumoScrollablePane::setBounds(int x, int y, int width, int height) {
  // The content is the pane minus the vertical bar on the right and the horizontal bar at the
  // bottom. It can go negative for a pane smaller than its bars, which pixelToModel and
  // clampIntoContent guard against.
  contentWidth_ = static_cast<float>(width) - verticalBarWidth_;
  contentHeight_ = static_cast<float>(height) - horizontalBarHeight_;
  AComponent::setBounds(x, y, width, height);
}

// These setters clamp to 0..1 but do not invalidate.
void LumoScrollablePane::setHorizontalZoom(float zoom) { zoomX_ = clamp01(zoom); }
void LumoScrollablePane::setVerticalZoom(float zoom) { zoomY_ = clamp01(zoom); }
void LumoScrollablePane::setHorizontalScroll(float scroll) { scrollX_ = clamp01(scroll); }
void LumoScrollablePane::setVerticalScroll(float scroll) { scrollY_ = clamp01(scroll); }
// The share of each bar given to its zoom area, stored unclamped. 0 removes the zoom area and its
// handle, and the track takes the whole bar.
void LumoScrollablePane::setZoomFractions(float horizontal, float vertical) {
  zoomFractionX_ = horizontal;
  zoomFractionY_ = vertical;
}
float LumoScrollablePane::visibleX() const { return visibleShare(rangeX_, zoomX_); }
float LumoScrollablePane::visibleY() const { return visibleShare(rangeY_, zoomY_); }

LumoScrollablePane::Bar LumoScrollablePane::horizontalBar() const {
  Bar bar{};
  // With content 500 wide and fraction 0.2, the track is 400. A visible share of 0.25 makes a 100
  // pixel thumb, and scroll 0.5 starts it at (400-100)*0.5 = 150.
  bar.track = (1.0f - zoomFractionX_) * contentWidth_;
  bar.thumb = static_cast<int>(visibleX() * bar.track);
  bar.thumbStart = static_cast<int>((bar.track - static_cast<float>(bar.thumb)) * scrollX_);
  return bar;
}

LumoScrollablePane::Bar LumoScrollablePane::verticalBar() const {
  Bar bar{};
  bar.track = (1.0f - zoomFractionY_) * contentHeight_;
  bar.thumb = static_cast<int>(visibleY() * bar.track);
  bar.thumbStart = static_cast<int>((bar.track - static_cast<float>(bar.thumb)) * scrollY_);
  return bar;
}

// ---- conversions ----

CPoint LumoScrollablePane::modelToPixel(float x, float y) const {
  const float zx = visibleX();
  const float zy = visibleY();
  const float w = contentWidth_;
  const float h = contentHeight_;
  // fx runs 0..1 from xMin to xMax, and fy runs 0..1 from yMax down, since pixel y grows
  // downwards. An empty range maps to the left or top edge.
  const float fx = rangeX_ > 0.0f ? (x - xMin_) / rangeX_ : 0.0f;
  const float fy = rangeY_ > 0.0f ? (yMax_ - y) / rangeY_ : 0.0f;
  // At share 1, xMin lands on the first content pixel and xMax on pixel w-1. With a smaller share,
  // the window's left offset w*scroll*(1-share) is subtracted and the result is magnified by
  // 1/share. The 0.5 rounds non-negative results before the cast truncates.
  const float px = static_cast<float>(originX_) + (fx * (w - 1.0f) - w * scrollX_ * (1.0f - zx)) / zx + 0.5f;
  const float py = static_cast<float>(originY_) + (fy * (h - 1.0f) - h * scrollY_ * (1.0f - zy)) / zy + 0.5f;
  // Far outside the content the clip hides it anyway; keep it a valid pixel.
  const float limit = 1.0e6f;
  return CPoint(static_cast<int>(std::clamp(px, -limit, limit)), static_cast<int>(std::clamp(py, -limit, limit)));
}

void LumoScrollablePane::pixelToModel(int px, int py, float& x, float& y) const {
  const float zx = visibleX();
  const float zy = visibleY();
  // At least 1, so an empty or negative content size never divides by zero.
  const float w = std::max(1.0f, contentWidth_);
  const float h = std::max(1.0f, contentHeight_);
  // Pixel 0 gives the window's left edge, xMin + range*(1-share)*scroll, which is the edge
  // drawClipped passes to paintContent. Pixel w gives that edge plus range*share.
  x = xMin_ + rangeX_ * ((1.0f - zx) * w * scrollX_ + zx * static_cast<float>(px)) / w;
  y = yMax_ - rangeY_ * ((1.0f - zy) * h * scrollY_ + zy * static_cast<float>(py)) / h;
}

// ---- drawing ----

void LumoScrollablePane::moveTo(float x, float y) {
  // Like the helpers below, this does nothing outside a paint, when no context is held.
  if (context_ != nullptr) context_->moveTo(modelToPixel(x, y));
}
void LumoScrollablePane::lineTo(float x, float y) {
  if (context_ != nullptr) context_->lineTo(modelToPixel(x, y));
}
void LumoScrollablePane::drawMarker(float x, float y, int radius, bool filled) {
  if (context_ == nullptr) return;
  const CPoint p = modelToPixel(x, y);
  // The box spans radius-1 on each side of the centre, so radius 3 gives a circle 4 pixels across.
  context_->drawEllipse(CRect(p.h - radius + 1, p.v - radius + 1, p.h + radius - 1, p.v + radius - 1),
                        filled ? kDrawFilledAndStroked : kDrawStroked);
}
void LumoScrollablePane::drawPolygon(const float* points, int count, bool filled) {
  // points must hold count pairs, that is 2*count floats; fewer than two points draws nothing.
  if (context_ == nullptr || points == nullptr || count < 2) return;
  std::vector<CPoint> pixels;
  for (int i = 0; i < count; ++i) pixels.push_back(modelToPixel(points[2 * i], points[2 * i + 1]));
  context_->drawPolygon(pixels.data(), count, filled ? kDrawFilledAndStroked : kDrawStroked);
}
void LumoScrollablePane::setFillColor(const CColor& color) {
  if (context_ != nullptr) context_->setFillColor(color);
}
void LumoScrollablePane::setFrameColor(const CColor& color) {
  if (context_ != nullptr) context_->setFrameColor(color);
}
void LumoScrollablePane::setLineWidth(int width) {
  if (context_ != nullptr) context_->setLineWidth(width);
}

void LumoScrollablePane::paint(CDrawContext* context, int ox, int oy) {
  drawClipped(context, ox, oy, CRect(ox, oy, ox + width_, oy + height_));
}

void LumoScrollablePane::drawClipped(CDrawContext* context, int x, int y, const CRect& clip) {
  // Held only for this paint, so the helpers called from paintContent reach the context and
  // origin; both are cleared at the end.
  context_ = context;
  originX_ = x;
  originY_ = y;
  const int w = static_cast<int>(contentWidth_);
  const int h = static_cast<int>(contentHeight_);
  CRect previous;
  context->getClipRect(previous);
  // The content area is cut to the requested clip and then to the context's existing clip, so
  // paintContent never draws onto the bars.
  CRect content(x, y, x + w, y + h);
  content.bound(clip);
  if (!content.isEmpty()) {
    CRect inside = content;
    inside.bound(previous);
    context->setClipRect(inside);
    // kNoBackground has the parent draw its own background behind the content, at the content's
    // offset inside the parent.
    if (background_ != kNoBackground) {
      context->setFillColor(background_);
      context->setFrameColor(background_);
      context->drawRect(content, kDrawFilledAndStroked);
    } else if (parent_ != nullptr) {
      parent_->drawBackground(context, content, CPoint(x_ + content.left - x, y_ + content.top - y), 255);
    }
    const float zx = visibleX();
    const float zy = visibleY();
    // These edges match pixelToModel at pixels 0 and w or h. At share 1 they are xMin..xMax and
    // yMin..yMax.
    const float left = xMin_ + rangeX_ * (1.0f - zx) * scrollX_;
    const float top = yMax_ - rangeY_ * (1.0f - zy) * scrollY_;
    paintContent(left, left + rangeX_ * zx, top - rangeY_ * zy, top, w, h);
    // Restored before the bars, which lie outside the content clip.
    context->setClipRect(previous);
  }

  // The bars.
  const int hb = static_cast<int>(horizontalBarHeight_);
  const int vb = static_cast<int>(verticalBarWidth_);
  context->setLineWidth(1);
  auto box = [&](int l, int t, int r, int b) { context->drawRect(CRect(l, t, r, b), kDrawFilledAndStroked); };
  // The zoom area is filled grey with a white frame first, so its handle is drawn on top.
  context->setFillColor(CColor(100, 100, 100, 0));
  context->setFrameColor(kWhiteCColor);
  if (hb > 0 && zoomFractionX_ != 0.0f)
    box(x + static_cast<int>((1.0f - zoomFractionX_) * contentWidth_), y + h, x + w - 1, y + h + hb - 1);
  if (vb > 0 && zoomFractionY_ != 0.0f)
    box(x + w, y + static_cast<int>((1.0f - zoomFractionY_) * contentHeight_), x + w + vb - 1, y + h - 1);
  context->setFillColor(zoomHandle_);
  if (hb > 0 && zoomFractionX_ != 0.0f) {
    // The handle is 10 pixels long and slides over k, the zoom area less the handle. With content
    // 500 wide and fraction 0.2, k is 90: zoom 0 starts the handle at 400, zoom 1 at 490, and zoom
    // 0.5 at 500-90-10+45 = 445.
    const int k = static_cast<int>(zoomFractionX_ * contentWidth_ - 10.0f);
    const int left = x + static_cast<int>(contentWidth_ - static_cast<float>(k) - 10.0f + static_cast<float>(k) * zoomX_);
    box(left, y + h, left + 9, y + h + hb - 1);
  }
  if (vb > 0 && zoomFractionY_ != 0.0f) {
    const int k = static_cast<int>(zoomFractionY_ * contentHeight_ - 10.0f);
    const int top = y + static_cast<int>(contentHeight_ - static_cast<float>(k) - 10.0f + static_cast<float>(k) * zoomY_);
    box(x + w, top, x + w + vb - 1, top + 9);
  }
  context->setFillColor(track_);
  context->setFrameColor(track_);
  const Bar horizontal = horizontalBar();
  const Bar vertical = verticalBar();
  // Tracks are drawn first, then the thumbs over them.
  if (hb > 0) box(x, y + h, x + static_cast<int>(horizontal.track) - 1, y + h + hb - 1);
  if (vb > 0) box(x + w, y, x + w + vb - 1, y + static_cast<int>(vertical.track) - 1);
  context->setFillColor(thumb_);
  if (hb > 0)
    box(x + horizontal.thumbStart, y + h, x + horizontal.thumbStart + horizontal.thumb - 1, y + h + hb - 1);
  if (vb > 0) box(x + w, y + vertical.thumbStart, x + w + vb - 1, y + vertical.thumbStart + vertical.thumb - 1);
  // The corner square where both bars meet.
  if (hb > 0 && vb > 0) {
    context->setFillColor(corner_);
    context->setFrameColor(corner_);
    box(x + w, y + h, x + w + vb - 1, y + h + hb - 1);
  }
  context_ = nullptr;
}

// ---- mouse ----

void LumoScrollablePane::clampIntoContent(int& x, int& y) const {
  // A pointer that left the content is moved to its nearest edge pixel, so the pane gets a model
  // point on the visible border.
  x = std::clamp(x, 0, std::max(0, static_cast<int>(contentWidth_) - 1));
  y = std::clamp(y, 0, std::max(0, static_cast<int>(contentHeight_) - 1));
}

bool LumoScrollablePane::onMouseDown(int x, int y, int buttons) {
  pressed_ = true;
  const float w = contentWidth_;
  const float h = contentHeight_;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // The corner square counts as both bars.
  const bool inHorizontalBar = fy >= h && fy < h + horizontalBarHeight_;
  const bool inVerticalBar = fx >= w && fx < w + verticalBarWidth_;
  const Bar horizontal = horizontalBar();
  const Bar vertical = verticalBar();
  // Turns a pointer position along a track into a scroll value over the track's free length. A
  // thumb filling its whole track leaves no free length and scrolls to 0.
  auto scrollFor = [](float pointer, const Bar& bar) {
    const float free = bar.track - static_cast<float>(bar.thumb);
    return free > 0.0f ? clamp01(pointer / free) : 0.0f;
  };
  // The order of these tests decides which part wins: zoom areas, then thumbs, then the rest of
  // each track, then the content. The horizontal zoom area reaches into the corner. With content
  // 500 wide and fraction 0.2, a press at 450 sets zoom (450-400)/100 = 0.5.
  if (inHorizontalBar && zoomFractionX_ != 0.0f && fx >= (1.0f - zoomFractionX_) * w && fx < w + verticalBarWidth_) {
    zoomX_ = clamp01((fx - (1.0f - zoomFractionX_) * w) / (zoomFractionX_ * w));
    zoomDragX_ = true;
  } else if (inVerticalBar && zoomFractionY_ != 0.0f && fy >= (1.0f - zoomFractionY_) * h && fy < h) {
    zoomY_ = clamp01((fy - (1.0f - zoomFractionY_) * h) / (zoomFractionY_ * h));
    zoomDragY_ = true;
  } else if (inHorizontalBar && x >= horizontal.thumbStart && x < horizontal.thumbStart + horizontal.thumb) {
    thumbDragX_ = true;
    thumbGrab_ = x - horizontal.thumbStart;
  } else if (inHorizontalBar && fx < horizontal.track) {
    // A press on the bare track centres the thumb under the pointer, then drags it like a thumb
    // press.
    scrollX_ = scrollFor(fx - static_cast<float>(horizontal.thumb) / 2.0f, horizontal);
    thumbDragX_ = true;
    // The grab offset comes from the bar after the jump, so the drag that follows keeps the thumb
    // where it landed.
    thumbGrab_ = x - horizontalBar().thumbStart;
  } else if (inVerticalBar && y >= vertical.thumbStart && y < vertical.thumbStart + vertical.thumb) {
    thumbDragY_ = true;
    thumbGrab_ = y - vertical.thumbStart;
  } else if (inVerticalBar && fy < vertical.track) {
    scrollY_ = scrollFor(fy - static_cast<float>(vertical.thumb) / 2.0f, vertical);
    thumbDragY_ = true;
    thumbGrab_ = y - verticalBar().thumbStart;
  } else if (x >= 0 && fx < w && y >= 0 && fy < h) {
    // Only the right button alone opens the menu. pressed_ is cleared so drags are ignored, and
    // menuOpened_ swallows the next release.
    if (optionMenu_ != nullptr && buttons == kRButton) {
      pressed_ = false;
      menuOpened_ = true;
      if (AFrame* frame = getFrame()) {
        // The menu is a view of the toolkit frame: placed in its coordinates.
        const int left = getAbsoluteX(true) + x;
        const int top = getAbsoluteY(true) + y;
        optionMenu_->setViewSize(CRect(left, top, left, top), false);
        frame->showVSTGUIView(optionMenu_);
      }
      return true;
    }
    float mx = 0.0f;
    float my = 0.0f;
    pixelToModel(x, y, mx, my);
    // Marks a content press so later drags reach onPaneMouseDrag; a bar press never sets it.
    contentPressed_ = true;
    if (onPaneMouseDown(mx, my, buttons)) invalidate();
    return true;
  } else {
    // A press that hits none of these parts does nothing, though pressed_ stays set.
    return true;
  }
  // Reached only from the bar branches, which changed zoom or scroll.
  invalidate();
  return true;
}

bool LumoScrollablePane::onMouseDrag(int x, int y, int buttons) {
  // Only a press that opened no menu is followed.
  if (!pressed_) return false;
  const float w = contentWidth_;
  const float h = contentHeight_;
  auto scrollFor = [](float pointer, const Bar& bar) {
    const float free = bar.track - static_cast<float>(bar.thumb);
    return free > 0.0f ? clamp01(pointer / free) : 0.0f;
  };
  // Each drag keeps the role chosen at the press. A zoom drag uses the press formula, clamped to
  // 0..1 even outside the zoom area.
  if (zoomDragX_) {
    zoomX_ = clamp01((static_cast<float>(x) - (1.0f - zoomFractionX_) * w) / (zoomFractionX_ * w));
  } else if (zoomDragY_) {
    zoomY_ = clamp01((static_cast<float>(y) - (1.0f - zoomFractionY_) * h) / (zoomFractionY_ * h));
  } else if (thumbDragX_) {
    scrollX_ = scrollFor(static_cast<float>(x - thumbGrab_), horizontalBar());
  } else if (thumbDragY_) {
    scrollY_ = scrollFor(static_cast<float>(y - thumbGrab_), verticalBar());
  } else {
    bool scrolled = false;
    if (w > 0.0f && static_cast<float>(x) >= w) {
      // Outside the content the view scrolls 1 to 3 pixels' worth per drag event, adding 0.1 per
      // pixel of distance. With content 500 wide, 5 pixels past it moves scroll by 1.5/500, and 20
      // or more by 3/500.
      scrollX_ = std::min(1.0f, scrollX_ + std::min(3.0f, 1.0f + 0.1f * (static_cast<float>(x) - w)) / w);
      scrolled = true;
    } else if (w > 0.0f && x < 0) {
      scrollX_ = std::max(0.0f, scrollX_ - std::min(3.0f, 1.0f - 0.1f * static_cast<float>(x)) / w);
      scrolled = true;
    }
    if (h > 0.0f && static_cast<float>(y) >= h) {
      scrollY_ = std::min(1.0f, scrollY_ + std::min(3.0f, 1.0f + 0.1f * (static_cast<float>(y) - h)) / h);
      scrolled = true;
    } else if (h > 0.0f && y < 0) {
      scrollY_ = std::max(0.0f, scrollY_ - std::min(3.0f, 1.0f - 0.1f * static_cast<float>(y)) / h);
      scrolled = true;
    }
    clampIntoContent(x, y);
    bool repaint = scrolled;
    // Only a content press forwards the drag; auto-scrolling alone still repaints.
    if (contentPressed_) {
      float mx = 0.0f;
      float my = 0.0f;
      pixelToModel(x, y, mx, my);
      repaint = onPaneMouseDrag(mx, my, buttons) || repaint;
    }
    if (repaint) invalidate();
    return true;
  }
  invalidate();
  return true;
}

bool LumoScrollablePane::onMouseUp(int x, int y, int buttons) {
  // Swallows the release that follows the press that opened the menu.
  if (menuOpened_) {
    menuOpened_ = false;
    return true;
  }
  pressed_ = false;
  // Every other release reaches onPaneMouseUp, including one that ends a bar drag, with the
  // pointer clamped into the content. The drag flags are cleared only after that call.
  clampIntoContent(x, y);
  float mx = 0.0f;
  float my = 0.0f;
  pixelToModel(x, y, mx, my);
  const bool repaint = onPaneMouseUp(mx, my, buttons);
  thumbDragX_ = thumbDragY_ = zoomDragX_ = zoomDragY_ = false;
  contentPressed_ = false;
  if (repaint) invalidate();
  return true;
}

bool LumoScrollablePane::onMouseOver(int x, int y) {
  float mx = 0.0f;
  float my = 0.0f;
  // Hover is passed unclamped and with no buttons.
  pixelToModel(x, y, mx, my);
  if (onPaneMouseOver(mx, my, 0)) invalidate();
  return true;
}

// ---- the option menu ----

void LumoScrollablePane::valueChanged(CControl* control) {
  // Only the pane's own option menu is handled: it is hidden first, then its index goes to
  // menuItemChosen.
  if (control == nullptr || control != optionMenu_) return;
  if (AFrame* frame = getFrame()) frame->hideVSTGUIView(optionMenu_);
  menuItemChosen(static_cast<int>(optionMenu_->getCurrentIndex(false)));
}

void LumoScrollablePane::controlEndEdit(CControl* control) {
  if (control != nullptr && control == optionMenu_) {
    // The menu is also hidden when its edit ends.
    if (AFrame* frame = getFrame()) frame->hideVSTGUIView(optionMenu_);
  }
}
