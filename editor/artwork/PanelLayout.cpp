/*
 * Turns the panel tables into page layouts: control rectangles, section boxes with title bands,
 * and a place for each caption. Placer holds the page being built and a list of every text
 * rectangle already placed. Title bands seed that list, then fixed texts and then captions claim
 * space in turn, so earlier texts push later ones elsewhere. labelFont is sized so capitals stand
 * kCapHeight tall on the machine's default sans-serif face. Measuring with naturalWidth and
 * drawing with drawLaidText use that same font, so laid widths match drawn ones.
 */
#include "editor/artwork/PanelLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "editor/artwork/PanelCaptions.h"
#include "editor/tables/LookTables.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

juce::Rectangle<int> rectOf(const tables::Placement& p) {
  int w = p.width, h = p.height;
  // When a placement gives no size (either dimension 0), both come from the look tables for its
  // widget. Widgets not listed keep the table's sizes.
  if (w == 0 || h == 0) {
    switch (p.widget) {
      case tables::Widget::Knob:
      case tables::Widget::DoubleKnob:
        w = tables::kKnobLooks[static_cast<std::size_t>(p.look)].frameWidth;
        h = tables::kKnobLooks[static_cast<std::size_t>(p.look)].frameHeight;
        break;
      case tables::Widget::Switch:
      case tables::Widget::Lamp:
      case tables::Widget::FormantGrid:
        w = tables::kSwitchLooks[static_cast<std::size_t>(p.look)].frameWidth;
        h = tables::kSwitchLooks[static_cast<std::size_t>(p.look)].frameHeight;
        break;
      case tables::Widget::Slider:
        w = tables::kSliderLook.width;
        h = tables::kSliderLook.height;
        break;
      case tables::Widget::Button:
        w = tables::kButtonLooks[static_cast<std::size_t>(p.look)].width;
        h = tables::kButtonLooks[static_cast<std::size_t>(p.look)].height;
        break;
      default: break;
    }
  }
  juce::Rectangle<int> r(p.x, p.y, w, h);
  // The page flip is an invisible strip; what shows of it is the hinge.
  if (p.widget == tables::Widget::PageFlip) r = r.reduced(0, kHingeInset);
  return r;
}

// The two-argument form lets a caller give a parameter other than the table's, as the curve view
// and track buttons do.
LaidControl laid(const tables::Placement& p, int parameter) { return LaidControl{rectOf(p), parameter, p.widget}; }
LaidControl laid(const tables::Placement& p) { return laid(p, p.parameter); }

bool isKnob(const LaidControl& c) {
  return c.widget == tables::Widget::Knob || c.widget == tables::Widget::DoubleKnob;
}

// A title's cap band, centred above or below its box.
juce::Rectangle<float> titleBand(const Section& section) {
  // The band is as wide as the title at full scale and sits 3 px from the box's top or bottom
  // edge.
  const float width = naturalWidth(section.title);
  const auto box = section.area.toFloat();
  const float y = section.titleBelow ? box.getBottom() + 3.0f : box.getY() - 3.0f - kCapHeight;
  return {box.getCentreX() - width / 2.0f, y, width, kCapHeight};
}

class Placer {
 public:
  explicit Placer(PageLayout& page) : page_(page) {
    // Boxes without a title have an empty band and are left out, so captions avoid only real
    // titles.
    for (const auto& b : page_.boxes)
      if (!b.titleArea.isEmpty()) taken_.push_back(b.titleArea);
  }

  // A fixed text (headers, numbers): placed as given.
  void fixed(const std::string& text, juce::Rectangle<float> area, bool bold = true) {
    // Fixed texts are never squeezed.
    page_.labels.push_back(LaidText{text, area, 1.0f, bold});
    taken_.push_back(area);
  }

  // A control's caption: below it (centred, else flush with one of its
  // edges), a row lower, beside it or above it, whichever first lies in the
  // control's own box clear of every control and every text, at full width
  // or squeezed a little.
  void caption(const LaidControl& c, const std::string& text) {
    // boxOf returns the first box that holds the whole control. With none, fits skips the box
    // test.
    const juce::Rectangle<int>* box = boxOf(c.rect);
    const float natural = naturalWidth(text);
    const auto r = c.rect.toFloat();
    // A slider's caption keeps to the slider's width: sliders stand close.
    const float first = c.widget == tables::Widget::Slider ? kMinimumScale : 1.0f;
    enum class Where { Below, BelowLeft, BelowRight, NextRow, NextRowLeft, Left, Right, Above };
    // Right is tried before Left. Every scale is tried at one place before the next place, so a
    // squeezed caption right below wins over a full-size one to the side.
    for (const Where where : {Where::Below, Where::BelowLeft, Where::BelowRight, Where::NextRow, Where::NextRowLeft,
                              Where::Right, Where::Left, Where::Above}) {
      for (const float scale : {first, 0.85f, kMinimumScale}) {
        // For a slider, first is kMinimumScale, so every larger scale is skipped.
        if (scale > first) continue;
        const float w = natural * scale;
        const float below = r.getBottom() + 2.0f, nextRow = below + kRowStep, middle = r.getCentreY() - kCapHeight / 2.0f;
        juce::Rectangle<float> candidate;
        switch (where) {
          // For a control at (100, 50) of size 40×40 with a 30 px caption, Below is x 105, y 92,
          // 30 wide.
          case Where::Below: candidate = {r.getCentreX() - w / 2.0f, below, w, kCapHeight}; break;
          case Where::BelowLeft: candidate = {r.getX(), below, w, kCapHeight}; break;
          case Where::BelowRight: candidate = {r.getRight() - w, below, w, kCapHeight}; break;
          case Where::NextRow: candidate = {r.getCentreX() - w / 2.0f, nextRow, w, kCapHeight}; break;
          case Where::NextRowLeft: candidate = {r.getX(), nextRow, w, kCapHeight}; break;
          case Where::Left: candidate = {r.getX() - 3.0f - w, middle, w, kCapHeight}; break;
          case Where::Right: candidate = {r.getRight() + 3.0f, middle, w, kCapHeight}; break;
          case Where::Above: candidate = {r.getCentreX() - w / 2.0f, r.getY() - 2.0f - kCapHeight, w, kCapHeight}; break;
        }
        // The first candidate that fits is taken and claimed in taken_.
        if (fits(candidate, box)) {
          page_.labels.push_back(LaidText{text, candidate, scale, true});
          taken_.push_back(candidate);
          return;
        }
      }
    }
    // Nowhere clear: below it all the same (the layout test names it).
    const juce::Rectangle<float> below(r.getCentreX() - natural * kMinimumScale / 2.0f, r.getBottom() + 2.0f,
                                       natural * kMinimumScale, kCapHeight);
    page_.labels.push_back(LaidText{text, below, kMinimumScale, true});
    taken_.push_back(below);
  }

 private:
  // A second caption row starts 4 px below the first.
  static constexpr float kRowStep = kCapHeight + 4.0f;

  const juce::Rectangle<int>* boxOf(juce::Rectangle<int> rect) const {
    for (const auto& b : page_.boxes)
      if (b.area.contains(rect)) return &b.area;
    return nullptr;
  }

  // A candidate must lie within its box less 1 px and keep 1 px from every control, its own
  // included. It must also keep 2 px sideways and 1 px vertically from every placed text.
  bool fits(juce::Rectangle<float> text, const juce::Rectangle<int>* box) const {
    if (box != nullptr && !box->toFloat().reduced(1.0f).contains(text)) return false;
    const auto padded = text.expanded(1.0f);
    for (const auto& c : page_.controls)
      if (c.rect.toFloat().intersects(padded)) return false;
    const auto spaced = text.expanded(2.0f, 1.0f);
    for (const auto& t : taken_)
      if (t.intersects(spaced)) return false;
    return true;
  }

  // The Placer writes into this page, so it must not outlive it.
  PageLayout& page_;
  std::vector<juce::Rectangle<float>> taken_;
};

void addBoxes(PageLayout& page, const std::vector<Section>& sections) {
  for (const auto& s : sections)
    page.boxes.push_back(LaidBox{s.title, s.area, s.title.empty() ? juce::Rectangle<float>() : titleBand(s)});
}

// Captions of every control that has one; knobs first: theirs belong right
// under them.
void addCaptions(PageLayout& page, Placer& placer, const std::vector<bool>& captioned) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < page.controls.size(); ++i) order.push_back(i);
  // Stable, so the table order holds within the knobs and within the rest.
  std::stable_sort(order.begin(), order.end(),
                   [&page](std::size_t a, std::size_t b) { return isKnob(page.controls[a]) && !isKnob(page.controls[b]); });
  for (const std::size_t i : order) {
    const LaidControl& c = page.controls[i];
    // `captioned` runs parallel to page.controls. Negative parameters never get a caption.
    if (!captioned[i] || c.parameter < 0) continue;
    const std::string text = captionFor(c.parameter);
    if (!text.empty()) placer.caption(c, text);
  }
}

// A page built from one table of placements, every control captioned; the
// fixed texts, when given, are placed before the captions.
PageLayout tableLayout(const tables::Placement* rows, std::size_t count, const std::vector<Section>& sections,
                       const std::function<void(Placer&)>& fixedTexts = {}) {
  PageLayout page;
  for (std::size_t i = 0; i < count; ++i) page.controls.push_back(laid(rows[i]));
  // Controls and boxes come first: the Placer seeds taken_ from the boxes, and fits tests against
  // every control.
  addBoxes(page, sections);
  Placer placer(page);
  if (fixedTexts) fixedTexts(placer);
  addCaptions(page, placer, std::vector<bool>(count, true));
  return page;
}

}  // namespace

// The glyph "H" is set at size 100 and the height of its ink gives the cap ratio. A function-local
// static measures it once per weight, on the first call.
juce::Font labelFont(bool bold) {
  const auto face = juce::Font::getDefaultSansSerifFontName();
  const int style = bold ? juce::Font::bold : juce::Font::plain;
  // The cap height of the machine's face, measured once per weight.
  const auto capRatio = [&face](int weight) {
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(face, 100.0f, weight), "H", 0.0f, 0.0f);
    juce::Path ink;
    glyphs.createPath(ink);
    return ink.getBounds().getHeight() / 100.0f;
  };
  static const float ratio[2] = {capRatio(juce::Font::plain), capRatio(juce::Font::bold)};
  // A zero measure falls back to 0.7. The size is rounded up to a tenth: a cap height of 7 and a
  // ratio of 0.72 give 9.8.
  const float r = ratio[bold ? 1 : 0] > 0.0f ? ratio[bold ? 1 : 0] : 0.7f;
  return juce::Font(face, std::ceil(kCapHeight / r * 10.0f) / 10.0f, style);
}

float naturalWidth(const std::string& text, bool bold) {
  // Measured at scale 1; callers multiply by the scale they lay out.
  return labelFont(bold).getStringWidthFloat(juce::String(text));
}

void drawLaidText(juce::Graphics& g, const LaidText& text, juce::Colour colour) {
  g.setColour(colour);
  g.setFont(labelFont(text.bold).withHorizontalScale(text.scale));
  // The text's baseline sits on the area's bottom edge, and the horizontal scale narrows it to the
  // laid width.
  g.drawSingleLineText(juce::String(text.text), juce::roundToInt(text.area.getX()),
                       juce::roundToInt(text.area.getBottom()));
}

PageLayout closedPageLayout() { return tableLayout(tables::kClosedPanel.data(), tables::kClosedPanel.size(), closedSections()); }

PageLayout openPageLayout() {
  PageLayout page;
  std::vector<bool> captioned;
  // Adding through this lambda keeps `captioned` in step with page.controls, index for index.
  const auto add = [&](LaidControl c, bool withCaption) {
    page.controls.push_back(c);
    captioned.push_back(withCaption);
  };
  add(laid(tables::kOpenFormantGrid), false);
  // The eight knobs at indices 27 to 34 get no caption.
  for (std::size_t i = 0; i < tables::kOpenKnobs.size(); ++i) add(laid(tables::kOpenKnobs[i]), i < 27 || i > 34);
  for (const auto& p : tables::kOpenSwitches) add(laid(p), true);
  add(laid(tables::kOpenLamp), false);
  for (const auto& p : tables::kOpenSliders) add(laid(p), true);
  // Eight matrix rows, each a source and a destination choice.
  for (int j = 0; j < 8; ++j) {
    add(laid(tables::matrixSource(j)), false);
    add(laid(tables::matrixDestination(j)), false);
  }
  add(laid(tables::kOpenPageFlip), false);
  // The curve view is framed one pixel round.
  LaidControl view = laid(tables::kOpenCurveView, kCurveViewParameter);
  view.rect = view.rect.expanded(1);
  add(view, false);
  for (const auto& p : tables::kOpenTrackButtons) add(laid(p, kTrackButtonsParameter), false);
  for (const auto& p : tables::kOpenTrackDestinations) add(laid(p), false);
  // Only track 0's quantise, loop, amount and speed controls are laid out and captioned.
  add(laid(tables::trackQuantise(0)), true);
  add(laid(tables::trackLoop(0)), true);
  add(laid(tables::trackAmount(0)), true);
  add(laid(tables::trackSpeed(0)), true);
  addBoxes(page, openSections());
  Placer placer(page);
  // The motion tracks' numbers beside their buttons.
  for (int k = 0; k < 4; ++k) {
    const auto r = rectOf(tables::kOpenTrackButtons[static_cast<std::size_t>(k)]).toFloat();
    const float w = naturalWidth(std::to_string(k + 1));
    placer.fixed(std::to_string(k + 1), {r.getX() - 4.0f - w, r.getCentreY() - kCapHeight / 2.0f, w, kCapHeight});
  }
  // Column headings of the modulation matrix.
  for (int c = 0; c < 4; ++c) {
    for (const auto& [text, x] : {std::pair<const char*, int>{"SOURCE", tables::kMatrixSourceX[c]},
                                  std::pair<const char*, int>{"DEST", tables::kMatrixDestinationX[c]}}) {
      const float w = naturalWidth(text);
      // A heading is squeezed to the choice width less 2 px, never below kMinimumScale. A 40 px
      // heading over a 32 px choice gets min(1, 30/40) = 0.75, or kMinimumScale if that is larger.
      const float scale = std::max(kMinimumScale, std::min(1.0f, (tables::kMatrixChoiceWidth - 2.0f) / w));
      const juce::Rectangle<float> area(static_cast<float>(x) + tables::kMatrixChoiceWidth / 2.0f - w * scale / 2.0f,
                                        tables::kMatrixTop - 3.0f - kCapHeight, w * scale, kCapHeight);
      // These go straight onto the page's labels, not through the Placer, so they are not in
      // taken_.
      page.labels.push_back(LaidText{text, area, scale, true});
    }
  }
  addCaptions(page, placer, captioned);
  return page;
}

PageLayout keyboardPanelLayout() {
  return tableLayout(tables::kKeyboardPanel.data(), tables::kKeyboardPanel.size(), keyboardSections(),
                     [](Placer& placer) {
                       // The word under the logo of the badge that opens the about box.
                       const auto badge = rectOf(tables::kKeyboardPanel[10]).toFloat().reduced(2.0f);
                       const float w = naturalWidth("about", false);
                       placer.fixed("about",
                                    {badge.getCentreX() - w / 2.0f, badge.getBottom() - 6.0f - kCapHeight, w, kCapHeight},
                                    false);
                     });
}

}  // namespace lumo::artwork
