/*
 * Paints a fixed 100 by 20 pixel box holding the button name in small black text, left-aligned on
 * one line within a few pixels of margin.
 */
#include "widgets/ANamePopup.h"

#include "platform/gui/CDrawContext.h"
#include "widgets/PopupLook.h"

ANamePopup::ANamePopup(const std::string& name) : name_(name) { setBounds(0, 0, kWidth, kHeight); }

void ANamePopup::paint(CDrawContext* context, int ox, int oy) {
  popup_look::drawBox(context, ox, oy, ox + width_ - 1, oy + height_ - 1);
  context->setFont(kNormalFontSmall, popup_look::kFontSize, kNormalFace);
  context->setFontColor(kBlackCColor);
  context->drawString(name_, CRect(ox + 4, oy + 3, ox + width_ - 8, oy + 17), false, kLeftText);
}
