/*
 * Fits a whole name into a field's own width. layoutName picks either one squeezed line or two
 * lines split where the wider half is narrowest. NameField::draw centres those lines in the
 * field's device rectangle. Both measure with nameFont, so the widths used for the layout match
 * what is drawn.
 */
#include "editor/toolbar/NameField.h"

#include <algorithm>

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

namespace lumo::editor {

namespace {
constexpr float kInset = 2.0f;           // each side
constexpr float kOneLineEm = 11.0f;      // the tool bar's face
constexpr float kTwoLineEm = 10.0f;
constexpr float kLeastScale = 0.62f;

float widthOf(const std::string& text, float em) { return nameFont(em).getStringWidthFloat(juce::String(text)); }
}  // namespace

juce::Font nameFont(float emHeight) { return lumo::gui::toJuceFont(*kNormalFontSmall).withPointHeight(emHeight); }

NameLines layoutName(const std::string& name, float width, float height) {
  const float room = std::max(1.0f, width - 2.0f * kInset);
  const float oneLine = widthOf(name, kOneLineEm);
  // One line is kept when it fits at 62% width, when the name is too short to split, or when the
  // field is under 20 pixels high. Example: room 80 and width 100 give 62 ≤ 80 and a scale of 0.8;
  // width 150 gives 93 > 80, so two lines.
  if (oneLine * kLeastScale <= room || name.size() < 2 || height < 2.0f * kTwoLineEm) {
    return NameLines{{name}, kOneLineEm, std::clamp(room / std::max(oneLine, 1.0f), kLeastScale, 1.0f)};
  }
  // Two lines: split where the longer line is shortest, at a '_' or '-' when
  // one lies near the middle.
  std::size_t best = name.size() / 2;
  // Names reaching here have at least two characters, so the loop always replaces the starting
  // cut; on equal widths the first cut wins.
  float bestWidth = 1e9f;
  for (std::size_t cut = 1; cut < name.size(); ++cut) {
    float w = std::max(widthOf(name.substr(0, cut), kTwoLineEm), widthOf(name.substr(cut), kTwoLineEm));
    // A cut just after '_' or '-' counts as 4 pixels narrower, so it beats a cut that is at most
    // that much better.
    if (name[cut - 1] == '_' || name[cut - 1] == '-') w -= 4.0f;
    if (w < bestWidth) {
      bestWidth = w;
      best = cut;
    }
  }
  NameLines set{{name.substr(0, best), name.substr(best)}, kTwoLineEm, 1.0f};
  const float widest = std::max(widthOf(set.lines[0], kTwoLineEm), widthOf(set.lines[1], kTwoLineEm));
  set.scale = std::clamp(room / std::max(widest, 1.0f), 0.5f, 1.0f);
  return set;
}

NameField::NameField(const CRect& size, CControlListener* listener, long tag)
    : CTextEdit(size, listener, tag, "", nullptr, kNoFrameStyle) {}

void NameField::draw(CDrawContext* context) {
  if (isEditing() || getText().empty()) {
    CTextEdit::draw(context);
    return;
  }
  const juce::Rectangle<int> area = context->toDevice(getViewSize());
  const NameLines set = layoutName(getText(), static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()));
  juce::Graphics& g = context->graphics();
  g.saveState();
  // The clip stops a line still wider than the room at the least scale from spilling onto
  // neighbours; save and restore keep clip, colour and font out of later drawing.
  g.reduceClipRegion(area);
  const CColor& c = getFontColor();
  g.setColour(juce::Colour(c.red, c.green, c.blue, c.alpha));
  const juce::Font font = nameFont(set.fontHeight).withHorizontalScale(set.scale);
  g.setFont(font);
  const float lineHeight = font.getHeight();
  // Lines start half the block's height above the centre, so one or two lines sit vertically
  // centred.
  float top = static_cast<float>(area.getCentreY()) - lineHeight * static_cast<float>(set.lines.size()) / 2.0f;
  for (const auto& line : set.lines) {
    g.drawText(juce::String(line), juce::Rectangle<float>(static_cast<float>(area.getX()) + kInset, top,
                                                          static_cast<float>(area.getWidth()) - 2.0f * kInset, lineHeight),
               juce::Justification::centredLeft, false);
    top += lineHeight;
  }
  g.restoreState();
}

}  // namespace lumo::editor
