/*
 * Stores a text and a display style, and paints the text over the style's picture or, without one,
 * over the parent panel's background; both setters repaint.
 */
#include "widgets/ADisplay.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "widgets/ADisplayStyle.h"
#include "widgets/APanel.h"

ADisplay::ADisplay(const ADisplayStyle* style, const char* text, bool learnable) : AAssignableComponent(learnable) {
  // Going through the setters gives the display the style's size and a cut copy of the text.
  setStyle(style);
  setText(text);
}

void ADisplay::setStyle(const ADisplayStyle* style) {
  style_ = style;
  // A null style keeps the old size, and paint then draws nothing.
  if (style_ != nullptr) {
    width_ = style_->width;
    height_ = style_->height;
  }
  invalidate();
}

void ADisplay::setText(const char* text) {
  text_ = text != nullptr ? text : "";
  if (text_.size() > kMaxText) text_.resize(kMaxText);
  invalidate();
}

void ADisplay::paint(CDrawContext* context, int ox, int oy) {
  if (!visible_ || style_ == nullptr) return;
  const CRect rect(ox, oy, ox + width_, oy + height_);
  if (style_->background != nullptr) style_->background->draw(context, rect, CPoint(0, 0));
  else if (parent_ != nullptr) parent_->drawBackground(context, rect, CPoint(x_, y_), 255);
  context->setFontColor(style_->fontColor);
  context->setFont(kNormalFontSmall, style_->fontSize, style_->fontStyle);
  context->drawString(text_, rect, false, static_cast<CHoriTxtAlign>(style_->alignment));
}
