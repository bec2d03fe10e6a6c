#pragma once
// STAND-INS, to be replaced: the map view, its category filter, the morph
// pad and the map navigator are built as components of their own and join
// the browser here. Until then each place holds a plain component of the
// right size with the few operations the browser calls, so the browser, its
// histories, snapshots, zoom and filter work and can be tested.

#include <juce_gui_basics/juce_gui_basics.h>

#include "soundmap/PresetMapEntry.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {

// The map view's place: 1024 x 1024 at zoom 1, inside the browser's viewport.
class MapViewStandIn : public juce::Component {
 public:
  MapViewStandIn() { setSize(1024, 1024); }
  float zoom() const { return zoom_; }
  void setZoom(float zoom) {
    zoom_ = zoom;
    setSize(int(1024.0f * zoom), int(1024.0f * zoom));
    repaint();
  }
  void highlightEntry(PresetMapEntry*) {}
  void applyCategoryFilter(int) {}
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(218, 218, 225)); }

 private:
  float zoom_ = 1.0f;
};

// The category filter's place (128 x 336): a change broadcaster with a mask.
class CategoryFilterStandIn : public juce::Component, public juce::ChangeBroadcaster {
 public:
  int mask() const { return mask_; }
  void setMask(int mask) {
    mask_ = mask;
    sendChangeMessage();
  }
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(41, 43, 42)); }

 private:
  int mask_ = kAllCategoriesMask;
};

// The morph pad's place (512 x 512).
class MorpherStandIn : public juce::Component, public juce::ActionBroadcaster {
 public:
  void setSnapshot(PresetMapEntry*, int) {}
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
};

// The navigator's place (128 x 128).
class NavigatorStandIn : public juce::Component {
 public:
  void showEntry(PresetMapEntry*) {}
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

}  // namespace lumo::soundmap
