#pragma once
// A tiny code in the bottom-right corner of every frame of every picture:
// three pixels whose low four bits of red, green and blue carry a marker,
// the frame index, the resource number and a check sum. The colours change
// by at most 15 levels, so nobody sees it, and a test reading a rendered
// editor can tell which frame of which picture a control shows.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace lumo::artwork {

struct FrameCode {
  int resourceId = 0;
  int frame = 0;
};

// Writes the code of (resourceId, frame) into the frame at `frameArea`.
// Pixels of the colour key get a dark base first, so the code is drawn.
void stampFrameCode(juce::Image& picture, juce::Rectangle<int> frameArea, int resourceId, int frame,
                    std::optional<juce::Colour> key);

// The code in the bottom-right corner of `area` of a rendered picture, if any.
std::optional<FrameCode> readFrameCode(const juce::Image& picture, juce::Rectangle<int> area);

}  // namespace lumo::artwork
