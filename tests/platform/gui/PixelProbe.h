#pragma once
// Small helpers for pixel tests: solid pictures, pixel reads as CColor and a
// check that a whole area has one colour.

#include <juce_graphics/juce_graphics.h>

#include "platform/gui/CColor.h"
#include "platform/gui/CGeometry.h"

namespace lumo::gui::test {

inline juce::Image solidPicture(int width, int height, const CColor& color,
                                juce::Image::PixelFormat format = juce::Image::RGB) {
  juce::Image picture(format, width, height, false);
  picture.clear(picture.getBounds(), juce::Colour(color.red, color.green, color.blue, color.alpha));
  return picture;
}

inline CColor pixelAt(const juce::Image& picture, int x, int y) {
  const juce::Colour c = picture.getPixelAt(x, y);
  return CColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

// Whether every pixel of `area` has `color` (red, green and blue).
inline bool areaIs(const juce::Image& picture, const CRect& area, const CColor& color) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (!pixelAt(picture, x, y).sameRgb(color)) return false;
    }
  }
  return true;
}

// How many pixels of `area` have `color`.
inline int countOf(const juce::Image& picture, const CRect& area, const CColor& color) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) n += pixelAt(picture, x, y).sameRgb(color) ? 1 : 0;
  }
  return n;
}

}  // namespace lumo::gui::test

inline void PrintTo(const CColor& c, std::ostream* os) {
  *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
}
