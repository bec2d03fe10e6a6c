#include "platform/gui/CFontDesc.h"

#include <juce_graphics/juce_graphics.h>

namespace {
// The predefined fonts live as long as the module: they hold a reference of
// their own, so holders that remember and forget them never delete them.
struct PredefinedFont : CFontDesc {
  PredefinedFont(const char* name, int size) : CFontDesc(name, size, kNormalFace) { remember(); }
};
PredefinedFont systemFont("Arial", 12);
PredefinedFont veryBig("Arial", 18);
PredefinedFont big("Arial", 14);
PredefinedFont normal("Arial", 12);
PredefinedFont small("Arial", 11);
PredefinedFont smaller("Arial", 10);
PredefinedFont verySmall("Arial", 9);
}  // namespace

const CFontRef kSystemFont = &systemFont;
const CFontRef kNormalFontVeryBig = &veryBig;
const CFontRef kNormalFontBig = &big;
const CFontRef kNormalFont = &normal;
const CFontRef kNormalFontSmall = &small;
const CFontRef kNormalFontSmaller = &smaller;
const CFontRef kNormalFontVerySmall = &verySmall;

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
