#pragma once
// A static text field drawn in a display style: the style's picture (or the
// panel behind it) and the text in the style's font, colour and alignment.
// It takes no mouse input.

#include <string>

#include "widgets/AAssignableComponent.h"

class ADisplayStyle;

class ADisplay : public AAssignableComponent {
 public:
  static constexpr std::size_t kMaxText = 255;

  ADisplay(const ADisplayStyle* style, const char* text, bool learnable);

  void paint(CDrawContext* context, int ox, int oy) override;
  // Replaces the style (and the size) and repaints.
  void setStyle(const ADisplayStyle* style);
  // Copies the text, cut to 255 characters, and repaints.
  void setText(const char* text);
  const std::string& getText() const { return text_; }

 private:
  const ADisplayStyle* style_;
  std::string text_;
};
