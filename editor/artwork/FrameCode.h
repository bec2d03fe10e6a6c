#pragma once
// A tiny code in every frame of every picture: four pixels in a row whose
// low four bits of red, green and blue carry a marker, the frame index, the
// resource number and a check sum. The colours change by at most 15 levels,
// so nobody sees it, and a test that reads a rendered editor can tell which
// frame of which picture a control shows.
//
// The code sits in the frame's bottom-right corner, or, in a keyed picture
// whose corner is transparent, on the lowest row that has four drawn pixels
// side by side (the rightmost such place), so it always lies on the
// picture's own pixels.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace lumo::artwork {

struct FrameCode {
  int resourceId = 0;
  int frame = 0;
};

// Writes the code of (resourceId, frame) into the frame at `frameArea`;
// pixels of the colour `key` count as not drawn.
void stampFrameCode(juce::Image& picture, juce::Rectangle<int> frameArea, int resourceId, int frame,
                    std::optional<juce::Colour> key);

// The code shown inside `area` of a rendered picture, if any: looked for
// from the bottom-right corner upwards.
std::optional<FrameCode> readFrameCode(const juce::Image& picture, juce::Rectangle<int> area);

}  // namespace lumo::artwork
