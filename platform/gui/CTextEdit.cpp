/*
 * Draws a text field and, on a left click or focus, hands it to the GUI presenter's in-place
 * editor, which returns the confirmed text or nothing. edit keeps the field alive and marks it
 * editing for the duration, so draw leaves the text out under the editor. A confirmed text
 * replaces the old one and the listener hears valueChanged between beginEdit and endEdit. Each
 * setter marks the field dirty for redraw.
 */
#include "platform/gui/CTextEdit.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/GuiPresenter.h"

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const std::string& text,
                     CBitmap* background, long style)
    : CControl(size, listener, tag, background), text_(text), font_(kNormalFontSmall), style_(style) {
  font_->remember();
}

CTextEdit::~CTextEdit() { font_->forget(); }

void CTextEdit::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  setDirty();
}

void CTextEdit::setFont(CFontDesc* font) {
  if (font == nullptr || font == font_) return;
  font->remember();
  font_->forget();
  font_ = font;
  setDirty();
}

void CTextEdit::setFontColor(const CColor& color) {
  fontColor_ = color;
  setDirty();
}

void CTextEdit::setBackColor(const CColor& color) {
  backColor_ = color;
  setDirty();
}

void CTextEdit::setFrameColor(const CColor& color) {
  frameColor_ = color;
  setDirty();
}

void CTextEdit::setHoriAlign(CHoriTxtAlign align) {
  align_ = align;
  setDirty();
}

void CTextEdit::setStyle(long style) {
  style_ = style;
  setDirty();
}

bool CTextEdit::edit() {
  CFrame* frame = getFrame();
  // editing_ keeps a second edit from starting while one runs.
  if (frame == nullptr || editing_) return false;
  remember();
  editing_ = true;
  invalid();
  frame->render();  // the editor runs its own loop, in which the frame does not idle
  beginEdit();
  const auto text = lumo::gui::presenter().editText(*frame, *this);
  editing_ = false;
  invalid();
  if (text) {
    setText(*text);
    // The listener is told even when the confirmed text equals the old one; setText alone skips
    // the redraw then.
    valueChanged();
  }
  endEdit();
  forget();
  return text.has_value();
}

void CTextEdit::takeFocus() { edit(); }

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons) {
  if ((buttons & kLButton) == 0) return kMouseEventNotHandled;
  edit();
  return kMouseDownHandledNoTracking;
}

void CTextEdit::draw(CDrawContext* context) {
  if (!getTransparency()) {
    if (background_ != nullptr) {
      background_->draw(context, size_);
    } else {
      context->setFillColor(backColor_);
      context->fillRect(size_);
    }
  }
  if ((style_ & kNoFrameStyle) == 0 && !getTransparency()) {
    context->setFrameColor(frameColor_);
    // The outline is one pixel narrower and shorter so its right and bottom edges fall inside the
    // field.
    context->drawRect(CRect(size_.left, size_.top, size_.right - 1, size_.bottom - 1));
  }
  if (editing_) return;  // the editor lies over the field meanwhile
  context->setFont(font_);
  context->setFontColor(fontColor_);
  CRect textArea = size_;
  textArea.inset(3, 0);
  context->drawString(text_, textArea, false, align_);
}
