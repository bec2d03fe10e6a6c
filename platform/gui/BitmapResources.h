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

// `forgetKept`, when given, drops whatever the provider keeps to draw later
// pictures faster; releaseBitmapProviderKeep calls it.
void setBitmapProvider(BitmapProvider provider, std::function<void()> forgetKept = {});
bool hasBitmapProvider();
juce::Image loadBitmapResource(int resourceId);
// Called when no bitmap holds a picture any more (the last editor closed).
void releaseBitmapProviderKeep();

}  // namespace lumo::gui
