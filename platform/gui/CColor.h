#pragma once
// A colour as four bytes: red, green, blue, alpha.
//
// Alpha 255 is opaque and 1..254 blend. Alpha 0 also draws opaque: colours
// written with three components leave it 0, and the editor's tables use such
// colours for lines and fills that are meant to show. The colour key of a
// bitmap (see CBitmap) compares red, green and blue only.

#include <cstdint>

struct CColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  constexpr CColor() = default;
  constexpr CColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
      : red(r), green(g), blue(b), alpha(a) {}

  // The alpha used for drawing: 0 counts as opaque (see above).
  constexpr std::uint8_t drawingAlpha() const { return alpha == 0 ? 255 : alpha; }
  constexpr bool sameRgb(const CColor& o) const { return red == o.red && green == o.green && blue == o.blue; }

  constexpr bool operator==(const CColor& o) const { return sameRgb(o) && alpha == o.alpha; }
  constexpr bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor kBlackCColor(0, 0, 0, 255);
constexpr CColor kWhiteCColor(255, 255, 255, 255);
constexpr CColor kGreyCColor(127, 127, 127, 255);
constexpr CColor kRedCColor(255, 0, 0, 255);
constexpr CColor kGreenCColor(0, 255, 0, 255);
constexpr CColor kBlueCColor(0, 0, 255, 255);
// The colour key of the editor's transparent pictures.
constexpr CColor kMagentaCColor(255, 0, 255, 0);
// The colour key a new bitmap starts with.
constexpr CColor kDefaultTransparentCColor(255, 255, 255, 0);
