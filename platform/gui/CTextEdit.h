#pragma once
// A text field. A click (or takeFocus) lets the user edit the text in place
// through the GUI presenter; a confirmed edit replaces the text and tells the
// listener. A transparent field draws no background, so the picture behind
// it shows.

#include <string>

#include "platform/gui/CColor.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

enum : long {
  kNoFrameStyle = 1 << 0,  // no outline around the field
};

class CTextEdit : public CControl {
 public:
  CTextEdit(const CRect& size, CControlListener* listener, long tag, const std::string& text = "",
            CBitmap* background = nullptr, long style = 0);
  ~CTextEdit() override;

  void setText(const std::string& text);
  const std::string& getText() const { return text_; }

  void setFont(CFontDesc* font);
  const CFontDesc* getFont() const { return font_; }
  void setFontColor(const CColor& color);
  const CColor& getFontColor() const { return fontColor_; }
  void setBackColor(const CColor& color);
  const CColor& getBackColor() const { return backColor_; }
  void setFrameColor(const CColor& color);
  const CColor& getFrameColor() const { return frameColor_; }
  void setHoriAlign(CHoriTxtAlign align);
  CHoriTxtAlign getHoriAlign() const { return align_; }
  void setStyle(long style);
  long getStyle() const { return style_; }

  bool isEditing() const { return editing_; }
  // Edits now; true when the user confirmed a text.
  bool edit();
  void takeFocus() override;
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  void draw(CDrawContext* context) override;

 private:
  std::string text_;
  CFontDesc* font_;
  CColor fontColor_ = kWhiteCColor;
  CColor backColor_ = kBlackCColor;
  CColor frameColor_ = kBlackCColor;
  CHoriTxtAlign align_ = kLeftText;
  long style_;
  bool editing_ = false;
};
