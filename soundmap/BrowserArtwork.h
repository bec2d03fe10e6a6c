#pragma once
// The pictures of the preset browser's buttons and of its bar, drawn by code:
// a rounded key with a light symbol, darker and shifted by a pixel when
// pressed; the snapshot keys carry their memory number, filled in the accent
// colour once the memory holds a preset.

#include <juce_graphics/juce_graphics.h>

namespace lumo::soundmap {

enum class BrowserPicture {
  Previous,
  Next,
  StoreSnapshot,   // an empty snapshot memory
  RecallSnapshot,  // a filled one
  ShowMap,
  ShowList,
  ShowMorpher,
  ZoomOut,
  ZoomIn,
  ZoomActual,
  ZoomFit,
};

// The accent colour of the browser's keys (the hover overlay of every key).
inline const juce::Colour kBrowserAccent{73, 219, 171};

// A key picture, 38 x 23 pixels; `number` labels the snapshot keys (1-4).
juce::Image browserButtonPicture(BrowserPicture picture, bool pressed, int number = 0);

// The bar's ground, 640 x 30 pixels.
juce::Image browserBarBackground();

}  // namespace lumo::soundmap
