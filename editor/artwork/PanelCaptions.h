#pragma once
// What the panel backgrounds write: a short caption per parameter and the
// boxes that group the controls of each page, with their titles.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace lumo::artwork {

// The caption printed by a control of that parameter, empty for none.
std::string captionFor(int parameter);

struct Section {
  std::string title;          // empty: a plate without a title
  juce::Rectangle<int> area;  // in the page's coordinates
  bool titleBelow = false;    // the title under the box rather than above it
};

const std::vector<Section>& closedSections();
const std::vector<Section>& openSections();
const std::vector<Section>& keyboardSections();

}  // namespace lumo::artwork
