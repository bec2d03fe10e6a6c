#pragma once
// Drawing into a picture: clip rectangle, fill, frame and font colours, line
// width and font, lines, rectangles, ellipses, polygons and text.
//
// Coordinates are the caller's: the offset (setOffset) is added to every
// point, so a container can let its children draw in their own coordinates.
// Clip rectangles are given in the same coordinates and never reach beyond
// the limit the context was made with (the area being redrawn).
//
// Pixel rules: a filled rectangle covers left..right-1 and top..bottom-1; a
// stroked rectangle's outline runs through left..right and top..bottom, so
// "filled and framed" over (x, y, x + w - 1, y + h - 1) covers w x h pixels.
// Lines cover both end points.

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

#include "platform/gui/CColor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CGeometry.h"

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

class CDrawContext {
 public:
  // Draws into `picture` (its pixels are shared, not copied). `limit` bounds
  // every clip, in picture coordinates; an empty limit means the whole picture.
  explicit CDrawContext(juce::Image picture, const CRect& limit = CRect());
  // Draws through `graphics` (a window's, while it paints), in its
  // coordinates, within `limit` and its own clip; leaves it as it was.
  CDrawContext(juce::Graphics& graphics, const CRect& limit);
  virtual ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  // ---- coordinates and clip ----
  void setOffset(const CPoint& offset) { offset_ = offset; }
  const CPoint& getOffset() const { return offset_; }
  void setClipRect(const CRect& clip);
  CRect& getClipRect(CRect& clip) const;
  // The clip back to the whole limit.
  void resetClipRect();

  // ---- state ----
  void setFillColor(const CColor& color) { fillColor_ = color; }
  const CColor& getFillColor() const { return fillColor_; }
  void setFrameColor(const CColor& color) { frameColor_ = color; }
  const CColor& getFrameColor() const { return frameColor_; }
  void setFontColor(const CColor& color) { fontColor_ = color; }
  const CColor& getFontColor() const { return fontColor_; }
  void setLineWidth(CCoord width) { lineWidth_ = width < 1 ? 1 : width; }
  CCoord getLineWidth() const { return lineWidth_; }
  // Takes the font's name; size and style replace the font's own when given
  // (size > 0, style >= 0). A null font keeps the current one.
  void setFont(const CFontDesc* font, CCoord size = 0, int style = -1);
  const CFontDesc& getFont() const { return font_; }

  // ---- drawing ----
  void moveTo(const CPoint& point) { pen_ = point; }
  void lineTo(const CPoint& point);
  const CPoint& getPenPosition() const { return pen_; }
  void drawLine(const CPoint& from, const CPoint& to);
  void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
  void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
  void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
  void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }
  void drawPolygon(const CPoint* points, int count, CDrawStyle style = kDrawStroked);
  void drawPoint(const CPoint& point, const CColor& color);
  // Text in the font colour, vertically centred in rect and aligned as asked;
  // opaque fills the rectangle with the fill colour first. Text that does not
  // fit is cut at the rectangle.
  void drawString(const std::string& text, const CRect& rect, bool opaque = false,
                  CHoriTxtAlign align = kCenterText);
  CCoord getStringWidth(const std::string& text) const;

  // ---- for the toolkit's own drawing ----
  juce::Graphics& graphics() { return *graphics_; }
  // The picture drawn into (none when drawing through a window's graphics).
  const juce::Image& picture() const { return picture_; }
  // A rectangle in picture coordinates.
  juce::Rectangle<int> toDevice(const CRect& rect) const;

 private:
  void fillDeviceRect(const juce::Rectangle<int>& r, const CColor& color);
  void strokePath(const juce::Path& path, const CColor& color);

  juce::Image picture_;
  std::unique_ptr<juce::Graphics> ownGraphics_;
  juce::Graphics* graphics_;
  juce::Rectangle<int> limit_;
  juce::Rectangle<int> deviceClip_;
  CPoint offset_;
  CPoint pen_;
  CColor fillColor_ = kWhiteCColor;
  CColor frameColor_ = kBlackCColor;
  CColor fontColor_ = kBlackCColor;
  CCoord lineWidth_ = 1;
  CFontDesc font_{"Arial", 12};
};

// A draw context over a picture of its own, made for a frame (the frame is
// kept only for the caller's reference). copyFrom blits it into another context.
class CFrame;

class COffscreenContext : public CDrawContext {
 public:
  COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background = kBlackCColor);

  CCoord getWidth() const { return picture().getWidth(); }
  CCoord getHeight() const { return picture().getHeight(); }
  CFrame* getFrame() const { return frame_; }

  // Copies this picture into `dest`: the pixel at srcOffset lands on the
  // top-left corner of destRect, as many pixels as destRect holds.
  void copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset = CPoint());

 private:
  CFrame* frame_;
};

namespace lumo::gui {
inline juce::Colour toJuceColour(const CColor& c) { return juce::Colour(c.red, c.green, c.blue, c.drawingAlpha()); }
}  // namespace lumo::gui
