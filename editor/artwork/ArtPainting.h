#pragma once
// Shared pieces of the artwork's painters.

#include <juce_graphics/juce_graphics.h>

#include "editor/artwork/ArtCatalog.h"

namespace lumo::artwork {

// Paints frame `frame` of `spec` into g, whose origin is the frame's top-left
// corner and whose clip is the frame. Keyed pictures are painted onto
// transparency (what stays transparent becomes magenta), the others onto
// black.
void paintControlFrame(juce::Graphics& g, const ArtSpec& spec, int frame);
void paintToolBarFrame(juce::Graphics& g, const ArtSpec& spec, int frame);
void paintWindowPicture(juce::Graphics& g, const ArtSpec& spec);
// Whole pictures of the main panel.
juce::Image paintPanelBackground(int skin, bool open);
juce::Image paintPageFlipFrame(const juce::Image& closed, const juce::Image& open, int index);

// ---- helpers ----
juce::Font artFont(float height, bool bold = true);
// A rounded box with a light top edge and a dark bottom edge.
void bevelBox(juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour face, bool sunken);
// A round LED of the given colour, lit or dark.
void led(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool lit);
// Text centred in r, in one line, squeezed to fit its width (down to
// minScale of its natural width).
void centredText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour,
                 float height, bool bold = true, float minScale = 0.6f);

// A word or two printed on a small face at the labels' cap height: on one
// line squeezed to fit the width (down to 0.55 of it), or on two lines when
// the text has a space, the area is tall enough and one line would be
// squeezed harder than the labels' own limit.
void fittedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                bool bold = true);

}  // namespace lumo::artwork
