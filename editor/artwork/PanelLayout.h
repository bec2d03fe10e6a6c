#pragma once
// Where the panel backgrounds put their boxes, titles and captions, worked
// out from the panel tables before anything is drawn: the painter draws this
// and the layout test checks it (every control inside exactly one box, no
// boxes overlapping, no text over a control or another text, every text
// big enough to read at 1x).
//
// Coordinates are those of the page (panel) the layout is for: the closed
// and open pages start 31 pixels below the editor's top, the keyboard panel
// 433 pixels below them.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "editor/tables/PanelLayouts.h"

namespace lumo::artwork {

// Controls without a parameter that the painter still frames or numbers.
inline constexpr int kTrackButtonsParameter = -2;
inline constexpr int kCurveViewParameter = -3;
// The hinge drawn on a page-flip strip lies this far inside the strip.
inline constexpr int kHingeInset = 8;

struct LaidControl {
  juce::Rectangle<int> rect;  // as the widget takes it; for the invisible page flip, the hinge drawn there
  int parameter;
  lumo::editor::tables::Widget widget;
};

struct LaidBox {
  std::string title;                // empty: a plate without a title
  juce::Rectangle<int> area;        // the plate
  juce::Rectangle<float> titleArea; // the title's cap band (empty without a title)
};

// One line of text: its caps fill `area` from top to bottom (descenders
// hang below); it is drawn at `scale` of its natural width.
struct LaidText {
  std::string text;
  juce::Rectangle<float> area;
  float scale = 1.0f;
  bool bold = true;
};

struct PageLayout {
  std::vector<LaidControl> controls;
  std::vector<LaidBox> boxes;
  std::vector<LaidText> labels;  // captions, headers, titles' texts are in the boxes
};

PageLayout closedPageLayout();
PageLayout openPageLayout();
PageLayout keyboardPanelLayout();

// The face of every printed word: its cap height in pixels, and the
// narrowest it is ever squeezed to.
inline constexpr float kCapHeight = 8.2f;
inline constexpr float kMinimumScale = 0.68f;
juce::Font labelFont(bool bold = true);
// The width of `text` in labelFont at full width.
float naturalWidth(const std::string& text, bool bold = true);
// Draws a laid text in `colour` (its caps filling its area).
void drawLaidText(juce::Graphics& g, const LaidText& text, juce::Colour colour);

}  // namespace lumo::artwork
