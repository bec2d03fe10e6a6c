#pragma once
// The small shaped button of one preset on the map (and of a category in the
// instrument filter, the morph pad and the navigator): its shape and colours
// follow the category, a white fill while hovered, a red outline while its
// toggle state is on.

#include <juce_gui_basics/juce_gui_basics.h>

#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

constexpr int kPresetButtonSize = 16;  // at zoom 1

// The outline of a category's shape in a 16 x 16 box: circle, square,
// triangle down, triangle up, diamond, flat rectangle, repeating every six
// categories.
const juce::Path& categoryShape(int category);
// The map's two palettes (alpha 0.7): the background picture's colours and
// their saturated twins, which the gradient of a button runs between.
juce::Colour categoryColour(int category);
juce::Colour categorySaturatedColour(int category);

class PresetMapButton : public juce::ShapeButton {
 public:
  // A named button without entry, category 0.
  explicit PresetMapButton(const juce::String& name);
  // A button on an entry (its category then comes from the entry), or with
  // no entry and the given category.
  PresetMapButton(PresetMapEntry* entry, int category);

  PresetMapEntry* entry() const { return entry_; }
  int category() const;
  // Takes another category (for a button without entry): shape and colours
  // follow.
  void setCategory(int category);

  float zoom() const { return zoom_; }
  void setZoom(float zoom) { zoom_ = zoom; }

  void paintButton(juce::Graphics& g, bool mouseOver, bool pressed) override;

 private:
  void setup();

  PresetMapEntry* entry_ = nullptr;
  int category_ = 0;
  float zoom_ = 1.0f;
};

}  // namespace lumo::soundmap
