/*
 * Turns the toolkit's drawing calls into calls on a juce::Graphics, either one it owns over an
 * image or a window's graphics it borrows. Coordinates are shifted by offset_ into device pixels.
 * Each clip stays inside limit_ because the base state saved at construction is restored before
 * the clip is reduced again. COffscreenContext draws into a blank RGB image and copies parts of it
 * into another context.
 */
#include "platform/gui/CDrawContext.h"

#include <cmath>

using lumo::gui::toJuceColour;

namespace {
juce::Rectangle<int> fromEdges(CCoord l, CCoord t, CCoord r, CCoord b) {
  // Right and bottom are raised to at least left and top, so reversed edges give an empty
  // rectangle: left 10 and right 5 give width 0.
  return juce::Rectangle<int>::leftTopRightBottom(l, t, std::max(l, r), std::max(t, b));
}
}  // namespace

CDrawContext::CDrawContext(juce::Image picture, const CRect& limit)
    : picture_(std::move(picture)),
      ownGraphics_(std::make_unique<juce::Graphics>(picture_)),
      graphics_(ownGraphics_.get()) {
  limit_ = picture_.getBounds();
  // An empty limit keeps the whole image as the limit.
  if (!limit.isEmpty()) limit_ = limit_.getIntersection(fromEdges(limit.left, limit.top, limit.right, limit.bottom));
  // The base state stays on the stack; every clip change restores it first,
  // so a clip can grow again up to the limit.
  graphics_->saveState();
  resetClipRect();
}

CDrawContext::CDrawContext(juce::Graphics& graphics, const CRect& limit) : graphics_(&graphics) {
  // Unlike the image constructor, an empty limit here is not widened, so it clips everything.
  limit_ = fromEdges(limit.left, limit.top, limit.right, limit.bottom);
  graphics_->saveState();
  resetClipRect();
}

CDrawContext::~CDrawContext() {
  // The state saved at construction: a window's graphics go back as they came.
  graphics_->restoreState();
}

juce::Rectangle<int> CDrawContext::toDevice(const CRect& rect) const {
  return fromEdges(rect.left + offset_.h, rect.top + offset_.v, rect.right + offset_.h, rect.bottom + offset_.v);
}

void CDrawContext::setClipRect(const CRect& clip) {
  CRect r = clip;
  r.normalize();
  // The clip is converted to device pixels and cut to the limit, so it can never reach past it.
  deviceClip_ = toDevice(r).getIntersection(limit_);
  graphics_->restoreState();
  graphics_->saveState();
  graphics_->reduceClipRegion(deviceClip_);
}

CRect& CDrawContext::getClipRect(CRect& clip) const {
  // Converts back to local coordinates by subtracting the offset.
  clip = CRect(deviceClip_.getX() - offset_.h, deviceClip_.getY() - offset_.v, deviceClip_.getRight() - offset_.h,
               deviceClip_.getBottom() - offset_.v);
  return clip;
}

void CDrawContext::resetClipRect() {
  deviceClip_ = limit_;
  graphics_->restoreState();
  graphics_->saveState();
  graphics_->reduceClipRegion(deviceClip_);
}

void CDrawContext::setFont(const CFontDesc* font, CCoord size, int style) {
  // The description is copied first; a positive size and a non-negative style then override it.
  if (font != nullptr) {
    font_.setName(font->getName());
    font_.setSize(font->getSize());
    font_.setStyle(font->getStyle());
  }
  if (size > 0) font_.setSize(size);
  if (style >= 0) font_.setStyle(style);
}

void CDrawContext::fillDeviceRect(const juce::Rectangle<int>& r, const CColor& color) {
  if (r.isEmpty()) return;
  graphics_->setColour(toJuceColour(color));
  graphics_->fillRect(r);
}

void CDrawContext::strokePath(const juce::Path& path, const CColor& color) {
  graphics_->setColour(toJuceColour(color));
  graphics_->strokePath(path, juce::PathStrokeType(static_cast<float>(lineWidth_), juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::square));
}

void CDrawContext::lineTo(const CPoint& point) {
  drawLine(pen_, point);
  pen_ = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
  // Half-pixel centres let a 1-pixel line cover one pixel column instead of smearing over two.
  const float x0 = static_cast<float>(from.h + offset_.h) + 0.5f;
  const float y0 = static_cast<float>(from.v + offset_.v) + 0.5f;
  const float x1 = static_cast<float>(to.h + offset_.h) + 0.5f;
  const float y1 = static_cast<float>(to.v + offset_.v) + 0.5f;
  // A zero-length line draws a w x w square around the point: w 3 starts one pixel up and left and
  // covers 3 x 3, while w 1 covers one pixel.
  if (from == to) {
    const int w = lineWidth_;
    fillDeviceRect(juce::Rectangle<int>(from.h + offset_.h - (w - 1) / 2, from.v + offset_.v - (w - 1) / 2, w, w),
                   frameColor_);
    return;
  }
  juce::Path path;
  path.startNewSubPath(x0, y0);
  path.lineTo(x1, y1);
  strokePath(path, frameColor_);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
  CRect r = rect;
  r.normalize();
  if (style != kDrawStroked) fillDeviceRect(toDevice(r), fillColor_);
  if (style == kDrawFilled) return;
  // The outline runs through the pixels of the edges, right and bottom included.
  const int w = lineWidth_;
  // With rect left 10 and right 20 and line width 1, the outline spans x 10..20, including the
  // right edge. Width 3 gives inner 1, so x 9..21 with a 3-pixel band centred on each edge.
  const int inner = (w - 1) / 2;
  const juce::Rectangle<int> outer(r.left + offset_.h - inner, r.top + offset_.v - inner,
                                   r.getWidth() + 1 + 2 * inner, r.getHeight() + 1 + 2 * inner);
  graphics_->setColour(toJuceColour(frameColor_));
  graphics_->drawRect(outer, w);
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
  CRect r = rect;
  r.normalize();
  const auto area = toDevice(r).toFloat();
  if (style != kDrawStroked) {
    graphics_->setColour(toJuceColour(fillColor_));
    graphics_->fillEllipse(area);
  }
  if (style == kDrawFilled) return;
  graphics_->setColour(toJuceColour(frameColor_));
  // Shifted half a pixel, as lines are, so the stroke centres on pixels.
  graphics_->drawEllipse(area.translated(0.5f, 0.5f), static_cast<float>(lineWidth_));
}

void CDrawContext::drawPolygon(const CPoint* points, int count, CDrawStyle style) {
  // Fewer than two points draw nothing.
  if (points == nullptr || count < 2) return;
  juce::Path path;
  path.startNewSubPath(static_cast<float>(points[0].h + offset_.h) + 0.5f,
                       static_cast<float>(points[0].v + offset_.v) + 0.5f);
  for (int i = 1; i < count; ++i)
    path.lineTo(static_cast<float>(points[i].h + offset_.h) + 0.5f, static_cast<float>(points[i].v + offset_.v) + 0.5f);
  // Closing the path makes the stroke include the edge from the last point back to the first.
  path.closeSubPath();
  if (style != kDrawStroked) {
    graphics_->setColour(toJuceColour(fillColor_));
    graphics_->fillPath(path);
  }
  if (style != kDrawFilled) strokePath(path, frameColor_);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color) {
  fillDeviceRect(juce::Rectangle<int>(point.h + offset_.h, point.v + offset_.v, 1, 1), color);
}

void CDrawContext::drawString(const std::string& text, const CRect& rect, bool opaque, CHoriTxtAlign align) {
  CRect r = rect;
  r.normalize();
  const auto area = toDevice(r);
  if (opaque) fillDeviceRect(area, fillColor_);
  if (text.empty() || area.isEmpty()) return;
  // The text's own save and restore keep the context's clip as it was after the text is drawn.
  graphics_->saveState();
  graphics_->reduceClipRegion(area);
  graphics_->setColour(toJuceColour(fontColor_));
  graphics_->setFont(lumo::gui::toJuceFont(font_));
  // kLeftText and kRightText align to a side and any other value centres; the text is always
  // centred vertically.
  const juce::Justification justification = align == kLeftText     ? juce::Justification::centredLeft
                                            : align == kRightText  ? juce::Justification::centredRight
                                                                   : juce::Justification::centred;
  graphics_->drawText(juce::String::fromUTF8(text.c_str()), area, justification, false);
  graphics_->restoreState();
}

CCoord CDrawContext::getStringWidth(const std::string& text) const {
  // Rounded up to a whole pixel, so the width reserved is never short of the text.
  return static_cast<CCoord>(std::ceil(lumo::gui::toJuceFont(font_).getStringWidthFloat(juce::String::fromUTF8(text.c_str()))));
}

// ---- COffscreenContext ----

namespace {
juce::Image blankPicture(CCoord width, CCoord height, const CColor& background) {
  // At least 1 x 1, so a zero or negative size still gives a valid image. The image is RGB, filled
  // with the background's colour and without its alpha.
  juce::Image picture(juce::Image::RGB, std::max(1, width), std::max(1, height), false);
  picture.clear(picture.getBounds(), juce::Colour(background.red, background.green, background.blue));
  return picture;
}
}  // namespace

COffscreenContext::COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background)
    : CDrawContext(blankPicture(width, height, background)), frame_(frame) {}

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset) {
  if (dest == nullptr) return;
  CRect r = destRect;
  r.normalize();
  const auto target = dest->toDevice(r);
  // The same overlap scheme as CBitmap::drawPart: a dest-sized source at srcOffset, clipped to the
  // offscreen image.
  const auto source = juce::Rectangle<int>(srcOffset.h, srcOffset.v, target.getWidth(), target.getHeight())
                          .getIntersection(picture().getBounds());
  if (source.isEmpty()) return;
  auto& g = dest->graphics();
  // Full opacity, so a fade left on the destination's graphics does not dim the copy.
  g.setOpacity(1.0f);
  g.drawImage(picture(), target.getX() + (source.getX() - srcOffset.h), target.getY() + (source.getY() - srcOffset.v),
              source.getWidth(), source.getHeight(), source.getX(), source.getY(), source.getWidth(),
              source.getHeight());
}
