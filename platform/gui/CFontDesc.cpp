#include "platform/gui/CFontDesc.h"

#include <juce_graphics/juce_graphics.h>

namespace {
// Created on first use and kept for the life of the process: views and
// descriptors keep plain pointers to them.
CFontDesc* predefined(const char* name, int size, int style = kNormalFace) {
  auto* font = new CFontDesc(name, size, style);
  font->remember();  // never reaches zero, whatever holders forget
  return font;
}
}  // namespace

const CFontRef kSystemFont = predefined("Arial", 12);
const CFontRef kNormalFontVeryBig = predefined("Arial", 18);
const CFontRef kNormalFontBig = predefined("Arial", 14);
const CFontRef kNormalFont = predefined("Arial", 12);
const CFontRef kNormalFontSmall = predefined("Arial", 11);
const CFontRef kNormalFontSmaller = predefined("Arial", 10);
const CFontRef kNormalFontVerySmall = predefined("Arial", 9);

namespace lumo::gui {

namespace {
// The face that stands in for a name: the machine's face of that name when
// it has one, else the default sans-serif face.
juce::String faceFor(const std::string& name) {
  static const juce::StringArray available = juce::Font::findAllTypefaceNames();
  const juce::String wanted(name);
  if (wanted.isNotEmpty() && available.contains(wanted, true)) return wanted;
  return juce::Font::getDefaultSansSerifFontName();
}
}  // namespace

juce::Font toJuceFont(const CFontDesc& desc, int size, int style) {
  const int pixels = size > 0 ? size : (desc.getSize() > 0 ? desc.getSize() : 12);
  const int bits = style >= 0 ? style : desc.getStyle();
  int juceStyle = juce::Font::plain;
  if ((bits & kBoldFace) != 0) juceStyle |= juce::Font::bold;
  if ((bits & kItalicFace) != 0) juceStyle |= juce::Font::italic;
  if ((bits & kUnderlineFace) != 0) juceStyle |= juce::Font::underlined;
  // The size is the em height, as a point size is in a 72 dpi world.
  return juce::Font(faceFor(desc.getName()), 10.0f, juceStyle).withPointHeight(static_cast<float>(pixels));
}

}  // namespace lumo::gui
