/*
 * Draws the popups' box and text lines with the shared fill colour, font size and line height.
 */
#include "widgets/PopupLook.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

namespace popup_look {

void drawBox(CDrawContext* context, int x, int y, int right, int bottom) {
  context->setFillColor(kFill);
  context->setFrameColor(kBlackCColor);
  context->setLineWidth(1);
  context->drawRect(CRect(x, y, right, bottom), kDrawFilledAndStroked);
}

void drawLine(CDrawContext* context, const std::string& text, int x, int top, int width, bool bold) {
  context->setFont(kNormalFontSmall, kFontSize, bold ? kBoldFace : kNormalFace);
  context->setFontColor(kBlackCColor);
  // The text box starts 4 pixels right of x and ends 8 before x + width; for x 10 and width 100 it
  // spans 14 to 102.
  context->drawString(text, CRect(x + 4, top, x + width - 8, top + kLineHeight), false, kLeftText);
}

}  // namespace popup_look
