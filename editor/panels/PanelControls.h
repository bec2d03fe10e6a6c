#pragma once
// Makes the control of one placement row with the shared looks of the GUI
// interface, placed at its table position (or bounds) in panel coordinates.
// Knobs, coarse-and-fine knobs, switches and sliders are learnable and
// bound to the row's parameter, choices bound to it; a lamp shows a switch
// look and no parameter.

#include <array>
#include <cstddef>

#include "editor/tables/PanelLayouts.h"
#include "widgets/APanel.h"

class AComponent;
class LumoBrakVInterface;
struct KnobDescriptor;

namespace lumo::editor {

// `knobLook` replaces the row's knob look when given.
AComponent* makeControl(const tables::Placement& row, LumoBrakVInterface* instrument,
                        const KnobDescriptor* knobLook = nullptr);

// Takes the control out of the panel and deletes it; the pointer becomes null.
template <typename W>
void dropControl(APanel& panel, W*& control) {
  if (control == nullptr) return;
  panel.removeChild(control);
  delete control;
  control = nullptr;
}

template <typename W, std::size_t N>
void dropControls(APanel& panel, std::array<W*, N>& controls) {
  for (W*& control : controls) dropControl(panel, control);
}

}  // namespace lumo::editor
