#pragma once
// The one look of the small popups: a sand-coloured box with a black
// outline and lines of black text 13 pixels apart, the first possibly bold.

#include <string>

#include "platform/gui/CColor.h"

class CDrawContext;

namespace popup_look {

inline constexpr CColor kFill(224, 208, 160);
inline constexpr int kFontSize = 12;
inline constexpr int kLineHeight = 13;

// The box over (x, y) to (right, bottom), outline included.
void drawBox(CDrawContext* context, int x, int y, int right, int bottom);
// Text left-aligned in the line box (x + 4, top) to (x + width - 8, top + 13).
void drawLine(CDrawContext* context, const std::string& text, int x, int top, int width, bool bold);

}  // namespace popup_look
