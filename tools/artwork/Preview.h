#pragma once
// A whole editor picture put together from the artwork alone: a page's
// background, the tool bar and every control of the panel tables at a
// resting value. For reviewing the artwork before any panel exists.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace lumo::artwork {

juce::Image composeEditorPreview(int skin, bool open);

// Every picture smaller than a window, its first, middle and last frame at
// double size, labelled with its number, on pages of 1000 x 800.
std::vector<juce::Image> composeContactSheets();

}  // namespace lumo::artwork
