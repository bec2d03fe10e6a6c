#pragma once
// Reads the map's background picture from outside: a PNG that must be whole
// and exactly the map's size. libpng is driven directly, with its errors
// caught where they happen, so that a damaged file, a cut one or a header
// claiming billions of pixels is refused before anything is allocated for it
// and never decoded past its end.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace lumo::soundmap {

// The picture as an RGB image of `size` x `size` pixels (any PNG pixel format
// is turned into 8-bit RGB; transparency is dropped), or an invalid image
// when the stream holds no whole PNG of that size.
juce::Image decodeSquarePicture(juce::InputStream& in, int size);

}  // namespace lumo::soundmap
