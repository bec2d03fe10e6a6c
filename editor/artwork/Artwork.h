#pragma once
// The editor's pictures, drawn by code at their first request: every
// resource number the editor's tables name, at the size and frame count the
// tables give, magenta where a picture is drawn with the colour key. The
// same number always gives the same pixels. Every frame carries a tiny code
// in its bottom-right corner (FrameCode.h).

#include <juce_graphics/juce_graphics.h>

#include <optional>

#include "editor/artwork/ArtCatalog.h"
#include "platform/gui/BitmapResources.h"

namespace lumo::artwork {

// The picture of a resource number (0..65535), or an invalid image when the
// number has none.
juce::Image renderArtwork(int resourceId);

// The pictures drawn frame by frame, each frame as it is in the whole
// picture: the layout of a number's picture (none when it has none; the
// panels' backgrounds, the page-flip frames and the windows' pictures are of
// one frame), and frame `index` alone.
std::optional<lumo::gui::PictureLayout> artworkLayout(int resourceId);
juce::Image renderArtworkFrame(int resourceId, int index);

// The colour key of a picture: magenta for the keyed controls, white for the
// MIDI-learn window (whose corners are transparent), none for the rest.
std::optional<juce::Colour> keyOf(const ArtSpec& spec);

// Makes the toolkit's bitmaps (CBitmap by resource number) come from here.
void installArtwork();

}  // namespace lumo::artwork
