#pragma once
// Makes the control of one placement row with the shared looks of the GUI
// interface, placed at its table position (or bounds) in panel coordinates.
// Knobs, coarse-and-fine knobs and switches are learnable and bound to the
// row's parameter; a lamp shows a switch look and no parameter.

#include "editor/tables/PanelLayouts.h"

class AComponent;
class LumoBrakVInterface;
struct KnobDescriptor;

namespace lumo::editor {

// `knobLook` replaces the row's knob look when given.
AComponent* makeControl(const tables::Placement& row, LumoBrakVInterface* instrument,
                        const KnobDescriptor* knobLook = nullptr);

}  // namespace lumo::editor
