#pragma once
// A font by name, size (the em height in pixels) and style bits. Names the
// machine does not have (the editor asks for "Arial") fall back to the
// default sans-serif face, so text looks the same on every machine.

#include <string>

#include "platform/gui/CBaseObject.h"

namespace juce {
class Font;
}

enum CTxtFace {
  kNormalFace = 0,
  kBoldFace = 1 << 0,
  kItalicFace = 1 << 1,
  kUnderlineFace = 1 << 2,
};

class CFontDesc : public CBaseObject {
 public:
  explicit CFontDesc(const std::string& name = "", int size = 0, int style = kNormalFace)
      : name_(name), size_(size), style_(style) {}

  const std::string& getName() const { return name_; }
  int getSize() const { return size_; }
  int getStyle() const { return style_; }
  void setName(const std::string& name) { name_ = name; }
  void setSize(int size) { size_ = size; }
  void setStyle(int style) { style_ = style; }

 private:
  std::string name_;
  int size_;
  int style_;
};

using CFontRef = CFontDesc*;

// The kit's predefined fonts (process-wide, never deleted).
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;

namespace lumo::gui {
// The JUCE font that draws `desc` at `size` pixels (the description's own
// size when size <= 0) with `style` (the description's own when < 0).
juce::Font toJuceFont(const CFontDesc& desc, int size = 0, int style = -1);
}  // namespace lumo::gui
