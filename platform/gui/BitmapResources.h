#pragma once
// Where bitmaps come from. A CBitmap made from a resource number asks the
// provider installed here for the picture; the module that owns the pictures
// (the editor's artwork) installs it. With no provider, or for a number the
// provider does not know, the bitmap is empty (0 x 0) and draws nothing.
//
// A provider gives whole pictures, and may instead tell a picture's layout
// (frames of one size stacked from the top) without drawing it and give it
// frame by frame: a size asked draws nothing, and a control shows one frame
// of its film strip at a time (most frames are never shown), so a bitmap
// asks for a frame only when it first draws it.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

namespace lumo::gui {

struct PictureLayout {
  int width = 0;
  int frameHeight = 0;
  int frames = 0;
};

// Every function is called on the GUI thread; any may be empty.
struct BitmapProvider {
  // The whole picture of a resource number (0..65535), or an invalid image
  // when there is none.
  std::function<juce::Image(int resourceId)> picture = {};
  // Drops whatever the provider keeps to draw later pictures faster.
  std::function<void()> forgetKept = {};
  // The layout of a number given frame by frame (nothing drawn yet); none
  // for a number given whole or not at all.
  std::function<std::optional<PictureLayout>(int resourceId)> layout = {};
  // Frame `index` of such a picture: width x frameHeight.
  std::function<juce::Image(int resourceId, int index)> frame = {};
};

// An empty provider ({}) removes the installed one.
void setBitmapProvider(BitmapProvider provider);
bool hasBitmapProvider();
juce::Image loadBitmapResource(int resourceId);
std::optional<PictureLayout> bitmapResourceLayout(int resourceId);
juce::Image loadBitmapResourceFrame(int resourceId, int index);
// Called when no bitmap holds a picture any more (the last editor closed).
void releaseBitmapProviderKeep();

}  // namespace lumo::gui
