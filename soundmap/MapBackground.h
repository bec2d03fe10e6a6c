#pragma once
// The background picture of the sound map, "mapBackground.png": 1024 x 1024
// RGB pixels, pixel (x, y) standing for map position (x, y). Every preset
// tints a disc of about 268 units around its position with its category's
// colour, strongest at the centre; the sum is stretched to bytes 40-255.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

#include "soundmap/PresetMapEntry.h"

class ISoundMapSupport;

namespace lumo::soundmap {

constexpr int kMapBackgroundSize = 1024;

// The background colour of a category (0-11) as bytes.
juce::Colour categoryBackgroundColour(int category);

// Told after each group of presets drawn, with the number drawn so far;
// answers true to stop (the picture is then not finished and must not be used).
using BackgroundProgress = std::function<bool(int presetsDrawn)>;

// The picture before its conversion to bytes: (r, g, b) floats per pixel,
// row by row, each the start colour plus the tints of the presets.
using BackgroundTints = std::vector<float>;

// Sums the presets' tints (presets at positions that are no finite numbers
// tint nothing); each preset visits only the pixels of its own disc, and
// the rows are shared among `threads` threads (0: every core but one, at
// most sixteen). The sums do not depend on the number of threads. Empty
// when `progress` asked to stop.
BackgroundTints accumulateBackgroundTints(const PresetMapEntries& entries, const BackgroundProgress& progress = {},
                                          unsigned threads = 0);

// The tints stretched to bytes 40-255 over all channels (RGB, 1024 x 1024);
// an invalid image for tints of another size.
juce::Image backgroundImageFromTints(const BackgroundTints& tints);

// Renders the picture: tints, then bytes. With no entries it is uniformly
// (40, 255, 40). An invalid image when `progress` asked to stop.
juce::Image renderMapBackground(const PresetMapEntries& entries, const BackgroundProgress& progress = {});

// Writes a rendered picture as PNG at the support's relative background
// path. The old picture is deleted first: a picture that cannot be written
// leaves none rather than one of another map. False when it could not be
// written.
bool writeMapBackgroundImage(const juce::Image& image, ISoundMapSupport& support);

// Renders and writes the picture.
bool writeMapBackground(const PresetMapEntries& entries, ISoundMapSupport& support);

// Reads the picture the last build wrote; an invalid image when there is
// none, and also, with a notice to the user that offers the rebuild, when
// it cannot be read whole or is not 1024 x 1024 pixels.
juce::Image readMapBackground(ISoundMapSupport& support);

}  // namespace lumo::soundmap
