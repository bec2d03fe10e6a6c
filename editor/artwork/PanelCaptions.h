#pragma once
// What the panel backgrounds write: a short caption per parameter and the
// sections that group the controls of each page.

#include <string>
#include <vector>

namespace lumo::artwork {

// The caption printed by a control of that parameter, empty for none.
std::string captionFor(int parameter);

struct Section {
  const char* title;
  std::vector<int> parameters;  // the controls it frames, by parameter
};

const std::vector<Section>& closedSections();
const std::vector<Section>& openLowerSections();
const std::vector<Section>& openUpperSections();
const std::vector<Section>& keyboardSections();

}  // namespace lumo::artwork
