#pragma once
// Where bitmaps come from. A CBitmap made from a resource number asks the
// provider installed here for the picture; the module that owns the pictures
// (the editor's artwork) installs it. With no provider, or for a number the
// provider does not know, the bitmap is empty (0 x 0) and draws nothing.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace lumo::gui {

// Answers the picture of a resource number (0..65535), or an invalid image
// when there is none. Called on the GUI thread.
using BitmapProvider = std::function<juce::Image(int resourceId)>;

void setBitmapProvider(BitmapProvider provider);
bool hasBitmapProvider();
juce::Image loadBitmapResource(int resourceId);

}  // namespace lumo::gui
