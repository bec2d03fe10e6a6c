/*
 * Drawing helpers shared by the artwork painters: a font maker, a bevelled box, an LED, and two
 * ways to fit text into a rectangle. Each helper paints straight into the caller's Graphics and
 * leaves the colour and font at whatever its last step set.
 */
#include "editor/artwork/ArtPainting.h"

#include "editor/artwork/PanelLayout.h"

namespace lumo::artwork {

// Every artwork font is the default sans-serif face at the given height; the only thing that
// varies is bold or plain.
juce::Font artFont(float height, bool bold) {
  return juce::Font(juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

void bevelBox(juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour face, bool sunken) {
  const juce::Colour light = face.brighter(0.45f), dark = face.darker(0.6f);
  // The face is a vertical gradient that darkens downward for a raised box and brightens downward
  // for a sunken one, so the same face colour reads as either pressed or not.
  g.setGradientFill(juce::ColourGradient(sunken ? face.darker(0.25f) : face.brighter(0.12f), r.getX(), r.getY(),
                                         sunken ? face.brighter(0.05f) : face.darker(0.18f), r.getX(), r.getBottom(),
                                         false));
  g.fillRoundedRectangle(r, corner);
  g.setColour(sunken ? dark : light);
  // Edge lines stop `corner` short of each end so they don't cross the rounded corners, and the
  // 0.5 offset centres the 1-pixel line on a pixel row; a sunken box swaps its light and dark
  // edges.
  g.drawLine(r.getX() + corner, r.getY() + 0.5f, r.getRight() - corner, r.getY() + 0.5f, 1.0f);
  g.setColour(sunken ? light.withAlpha(0.5f) : dark);
  g.drawLine(r.getX() + corner, r.getBottom() - 0.5f, r.getRight() - corner, r.getBottom() - 0.5f, 1.0f);
  g.setColour(juce::Colours::black.withAlpha(0.55f));
  g.drawRoundedRectangle(r.reduced(0.5f), corner, 1.0f);
}

void led(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool lit) {
  g.setColour(juce::Colours::black.withAlpha(0.8f));
  g.fillEllipse(r);
  // The lens is inset by 14% of the width on every side: a 10-pixel LED gets a 7.2-pixel lens
  // inside the black bezel.
  const auto inner = r.reduced(r.getWidth() * 0.14f);
  // An unlit LED is its colour darkened hard and desaturated, so a dark lamp still hints at its
  // hue; a lit one also gets a brighter gradient top and a stronger highlight.
  const juce::Colour core = lit ? colour : colour.darker(2.2f).withMultipliedSaturation(0.6f);
  g.setGradientFill(juce::ColourGradient(core.brighter(lit ? 0.8f : 0.2f), inner.getCentreX(), inner.getY(),
                                         core.darker(0.4f), inner.getCentreX(), inner.getBottom(), false));
  g.fillEllipse(inner);
  g.setColour(juce::Colours::white.withAlpha(lit ? 0.6f : 0.18f));
  g.fillEllipse(inner.getX() + inner.getWidth() * 0.25f, inner.getY() + inner.getHeight() * 0.15f,
                inner.getWidth() * 0.35f, inner.getHeight() * 0.28f);
}

void centredText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour,
                 float height, bool bold, float minScale) {
  juce::Font font = artFont(height, bold);
  const float width = font.getStringWidthFloat(text);
  // Only text wider than r is squeezed, to r's width over the natural width, but never below
  // minScale: 80 px of text in 60 px gives 0.75, while in 40 px it stays at 0.6. The width > 0
  // test keeps empty text from dividing by zero.
  if (width > r.getWidth() && width > 0.0f) font.setHorizontalScale(juce::jmax(minScale, r.getWidth() / width));
  g.setFont(font);
  g.setColour(colour);
  g.drawText(text, r, juce::Justification::centred, false);
}

void fittedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                bool bold) {
  const juce::Font font = labelFont(bold);
  // Gives the scale that fits a line to the area's width, capped at 1 so short lines keep their
  // natural width; an empty line gives 1.
  const auto scaleFor = [&font, &area](const juce::String& line) {
    const float width = font.getStringWidthFloat(line);
    return width > 0.0f ? juce::jmin(1.0f, area.getWidth() / width) : 1.0f;
  };
  juce::StringArray lines;
  lines.add(text);
  const int space = text.indexOfChar(' ');
  // The text is split only at its first space, and only when that space isn't the first character,
  // one line would need a scale below kMinimumScale, and the area holds two cap heights plus the
  // 3-pixel gap.
  if (space > 0 && scaleFor(text) < kMinimumScale && area.getHeight() >= 2.0f * kCapHeight + 3.0f) {
    lines.clear();
    lines.add(text.substring(0, space));
    lines.add(text.substring(space + 1));
  }
  const float gap = 3.0f;
  const float block = static_cast<float>(lines.size()) * kCapHeight + static_cast<float>(lines.size() - 1) * gap;
  // The block of lines is centred vertically and the first baseline sits one cap height below its
  // top; with two lines and a cap height of 7 the block is 17 high and the first baseline is 1.5
  // above the centre.
  float baseline = area.getCentreY() - block / 2.0f + kCapHeight;
  g.setColour(colour);
  for (const auto& line : lines) {
    // Each line is squeezed on its own, no further than 0.55, then centred by its squeezed width;
    // positions are rounded because drawSingleLineText takes whole pixels.
    const float scale = juce::jmax(0.55f, scaleFor(line));
    const juce::Font squeezed = font.withHorizontalScale(scale);
    const float width = squeezed.getStringWidthFloat(line);
    g.setFont(squeezed);
    g.drawSingleLineText(line, juce::roundToInt(area.getCentreX() - width / 2.0f), juce::roundToInt(baseline));
    baseline += kCapHeight + gap;
  }
}

}  // namespace lumo::artwork
