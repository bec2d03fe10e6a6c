#pragma once
// The look of a text display: an optional picture, a size and the text's
// font, alignment and colour. The style owns its font: made by the
// constructor ("Default" at the style's size and font style), made anew for
// every copy.

#include "platform/gui/CColor.h"
#include "platform/gui/CDrawContext.h"

class CBitmap;
class CFontDesc;

class ADisplayStyle {
 public:
  ADisplayStyle(CBitmap* background, int width, int height, int fontSize, const CColor& color, int alignment,
                int fontStyle);
  ADisplayStyle(const ADisplayStyle& other);
  ADisplayStyle& operator=(const ADisplayStyle& other);
  virtual ~ADisplayStyle();

  CBitmap* background;  // may be null
  int width;
  int height;
  int fontSize;
  int alignment;  // CHoriTxtAlign
  int fontStyle;
  CColor fontColor;
  CFontDesc* font;  // owned
};
