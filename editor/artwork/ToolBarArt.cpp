// The tool bar: its strip, button faces, menu faces, name fields, labels and
// separators. Tool-bar controls draw opaque, so every face carries the bar's
// own colours.

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"

namespace lumo::artwork {

namespace {

// Fills the whole w by h frame, but the gradient runs only over rows 0 to 24, so a taller frame
// carries the bar's bottom colour below row 24. Each painter below calls it first, so an opaque
// control's corners match the strip behind it.
void barGround(juce::Graphics& g, float w, float h) {
  g.setGradientFill(juce::ColourGradient(kToolBarTop, 0.0f, 0.0f, kToolBarBottom, 0.0f, 24.0f, false));
  g.fillRect(0.0f, 0.0f, w, h);
}

// The base lies half a size above cy and spans two sizes; the point lies 0.6 size below cy. For
// example, size 2.2 gives a base 4.4 wide at cy - 1.1 and a point at cy + 1.32.
void downTriangle(juce::Graphics& g, float cx, float cy, float size, juce::Colour c) {
  juce::Path t;
  t.addTriangle(cx - size, cy - size * 0.5f, cx + size, cy - size * 0.5f, cx, cy + size * 0.6f);
  g.setColour(c);
  g.fillPath(t);
}

// Frame 0 is the off face, and any positive frame is the lit, sunken one. The label picks the
// face: a dot for "record", a triangle for "next" and "previous", and the fitted word for anything
// else.
void paintButton(juce::Graphics& g, const ArtSpec& s, int frame) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  const bool on = frame > 0;
  const auto face = juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(1.5f, 2.0f);
  bevelBox(g, face, 3.0f, on ? juce::Colour(0xff4a3a2a) : juce::Colour(0xff3c3935), on);
  const juce::Colour ink = on ? juce::Colour(0xffffb347) : kToolBarText;
  if (s.label == "record") {
    g.setColour(on ? juce::Colour(0xffff3b2f) : juce::Colour(0xff7a2a24));
    // The dot is 55% of the face's shorter side, centred. For example, a 21 by 16 face gives a dot
    // 8.8 pixels across.
    const float d = std::min(face.getWidth(), face.getHeight()) * 0.55f;
    g.fillEllipse(face.withSizeKeepingCentre(d, d));
  } else if (s.label == "next" || s.label == "previous") {
    juce::Path t;
    const auto a = face.reduced(3.0f, 1.0f);
    // The "next" triangle points down (its apex is at the bottom), and "previous" points up.
    if (s.label == "next") t.addTriangle(a.getX(), a.getY(), a.getRight(), a.getY(), a.getCentreX(), a.getBottom());
    else t.addTriangle(a.getX(), a.getBottom(), a.getRight(), a.getBottom(), a.getCentreX(), a.getY());
    g.setColour(ink);
    g.fillPath(t);
  } else {
    // Only faces wider than 30 pixels get the inner amber glow when lit, so narrow buttons show
    // the state through the bevel and ink alone.
    if (on && face.getWidth() > 30.0f) {
      g.setColour(juce::Colour(0xffffb347).withAlpha(0.25f));
      g.fillRoundedRectangle(face.reduced(2.0f), 2.0f);
    }
    fittedText(g, s.label, face.reduced(1.0f, 0.0f), ink, face.getWidth() > 33.0f);
  }
}

// Variant 1 is the open menu: sunken and amber. An empty label draws only the sunken field and a
// dimmed arrow, with no word.
void paintMenuFace(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  const bool open = s.variant == 1;
  const auto face = juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(1.5f, 2.0f);
  if (s.label.empty()) {
    // The menu writes its current entry over a sunken field.
    bevelBox(g, face, 3.0f, juce::Colour(0xff1b1a19), true);
    downTriangle(g, face.getRight() - 4.5f, face.getBottom() - 5.0f, 2.2f, kToolBarText.withAlpha(0.7f));
    return;
  }
  bevelBox(g, face, 3.0f, open ? juce::Colour(0xff4a3a2a) : juce::Colour(0xff3c3935), open);
  // The word takes the face's width; the arrow sits in the corner below it.
  fittedText(g, s.label, face.reduced(1.0f, 0.0f).withTrimmedBottom(2.0f), open ? juce::Colour(0xffffb347) : kToolBarText,
             false);
  downTriangle(g, face.getRight() - 3.5f, face.getBottom() - 3.0f, 2.0f, kToolBarText);
}

// The arrow's size is capped at 2.6 and at half the width minus 1. For example, a 6-pixel strip
// gets min(2.6, 2) = 2, which keeps the triangle inside the bevel.
void paintMenuArrow(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  const auto face = juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(0.5f, 1.0f);
  bevelBox(g, face, 2.0f, s.variant == 1 ? juce::Colour(0xff4a3a2a) : juce::Colour(0xff34312e), s.variant == 1);
  downTriangle(g, w / 2.0f, h / 2.0f, std::min(2.6f, w / 2.0f - 1.0f), s.variant == 1 ? juce::Colour(0xffffb347) : kToolBarText);
}

// The sunken field starts at x 11 and leaves 1 pixel on the right and 2 above and below.
void paintNameField(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  // The menu arrow sits in the first 11 pixels; the name in the rest.
  bevelBox(g, juce::Rectangle<float>(11.0f, 2.0f, w - 12.0f, h - 4.0f), 3.0f, juce::Colour(0xff141312), true);
}

// With no label it draws an empty sunken field. Otherwise it draws the word at 80% of the bar's
// text colour.
void paintLabel(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  if (s.label.empty()) {
    bevelBox(g, juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(1.0f, 2.0f), 3.0f, juce::Colour(0xff2a2826), true);
    return;
  }
  fittedText(g, s.label, juce::Rectangle<float>(0.0f, 0.0f, w, h).reduced(1.0f, 0.0f), kToolBarText.withAlpha(0.8f), false);
}

// A dark column at x 1 and a light one at x 2 make a 1-pixel groove, inset 3 pixels from the top
// and the bottom.
void paintSeparator(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  g.setColour(juce::Colours::black.withAlpha(0.7f));
  g.fillRect(1.0f, 3.0f, 1.0f, h - 6.0f);
  g.setColour(juce::Colours::white.withAlpha(0.15f));
  g.fillRect(2.0f, 3.0f, 1.0f, h - 6.0f);
}

// The top 24 rows take the bar's gradient, and row 24 is a shadow line. The rest, down to the last
// row, is a darker gradient, and the last row is then overdrawn in black.
void paintBackground(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  barGround(g, w, h);
  g.setColour(juce::Colours::black.withAlpha(0.5f));
  g.fillRect(0.0f, 24.0f, w, 1.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2725), 0.0f, 25.0f, juce::Colour(0xff121110), 0.0f, h, false));
  g.fillRect(0.0f, 25.0f, w, h - 25.0f);
  g.setColour(juce::Colours::black);
  g.fillRect(0.0f, h - 1.0f, w, 1.0f);
}

}  // namespace

// Only tool buttons use `frame`. Kinds not handled here leave `g` untouched.
void paintToolBarFrame(juce::Graphics& g, const ArtSpec& spec, int frame) {
  switch (spec.kind) {
    case ArtKind::ToolBarBackground: paintBackground(g, spec); break;
    case ArtKind::ToolButton: paintButton(g, spec, frame); break;
    case ArtKind::MenuFace: paintMenuFace(g, spec); break;
    case ArtKind::MenuArrow: paintMenuArrow(g, spec); break;
    case ArtKind::NameField: paintNameField(g, spec); break;
    case ArtKind::ToolBarLabel: paintLabel(g, spec); break;
    case ArtKind::Separator: paintSeparator(g, spec); break;
    default: break;
  }
}

}  // namespace lumo::artwork
