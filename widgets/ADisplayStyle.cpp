/*
 * Copies a display style field by field but gives every copy a font of its own, so each style
 * releases only the font it made.
 */
#include "widgets/ADisplayStyle.h"

#include "platform/gui/CFontDesc.h"

ADisplayStyle::ADisplayStyle(CBitmap* background, int width, int height, int fontSize, const CColor& color,
                             int alignment, int fontStyle)
    : background(background),
      width(width),
      height(height),
      fontSize(fontSize),
      alignment(alignment),
      fontStyle(fontStyle),
      fontColor(color),
      font(new CFontDesc("Default", fontSize, fontStyle)) {}

ADisplayStyle::ADisplayStyle(const ADisplayStyle& other)
    : background(other.background),
      width(other.width),
      height(other.height),
      fontSize(other.fontSize),
      alignment(other.alignment),
      fontStyle(other.fontStyle),
      fontColor(other.fontColor),
      font(new CFontDesc("Default", other.fontSize, other.fontStyle)) {}

ADisplayStyle& ADisplayStyle::operator=(const ADisplayStyle& other) {
  if (this == &other) return *this;
  background = other.background;
  width = other.width;
  height = other.height;
  fontSize = other.fontSize;
  alignment = other.alignment;
  fontStyle = other.fontStyle;
  fontColor = other.fontColor;
  // The new font is made before the old one is forgotten; self-assignment already returned above
  // without touching either.
  auto* fresh = new CFontDesc("Default", other.fontSize, other.fontStyle);
  font->forget();
  font = fresh;
  return *this;
}

// Releases the font this style created; copies hold separate ones, so no other style is affected.
ADisplayStyle::~ADisplayStyle() { font->forget(); }
