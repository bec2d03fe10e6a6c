/*
 * Builds one control from a placement row. A knob or double knob takes the caller's knob look when
 * one is given, and otherwise the look the row names. Every other widget kind takes its descriptor
 * from the GUI interface, chosen by the row's look.
 */
#include "editor/panels/PanelControls.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "widgets/AChoice.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"

namespace lumo::editor {

AComponent* makeControl(const tables::Placement& row, LumoBrakVInterface* instrument, const KnobDescriptor* knobLook) {
  using tables::Widget;
  const KnobDescriptor* knob =
      knobLook != nullptr ? knobLook
                          : (row.widget == Widget::Knob || row.widget == Widget::DoubleKnob
                                 ? LumoBrakVGuiInterface::getKnobDescriptor(row.look)
                                 : nullptr);
  AComponent* control = nullptr;
  switch (row.widget) {
    case Widget::Knob: control = new AKnob(knob, instrument, row.parameter, -1, true); break;
    // The double knob is bound to two parameters: the row's parameter and row.second.
    case Widget::DoubleKnob: control = new ADoubleKnob(knob, instrument, row.parameter, row.second, true); break;
    case Widget::Switch:
      control = new ASwitch(LumoBrakVGuiInterface::getSwitchDescriptor(row.look), instrument, row.parameter, true);
      break;
    case Widget::Lamp: control = new ALamp(LumoBrakVGuiInterface::getSwitchDescriptor(row.look)); break;
    case Widget::Slider:
      control = new ASlider(LumoBrakVGuiInterface::getSliderDescriptor(row.look), instrument, row.parameter, true);
      break;
    case Widget::Choice:
      control = new AChoice(LumoBrakVGuiInterface::getChoiceDescriptor(row.look), instrument, row.parameter);
      break;
    // An unknown widget kind allocates nothing and gives null.
    default: return nullptr;
  }
  // Only a row with a positive width and a positive height gets full bounds; any other row only
  // has its position set.
  if (row.width > 0 && row.height > 0) {
    control->setBounds(row.x, row.y, row.width, row.height);
  } else {
    control->setPosition(row.x, row.y);
  }
  // Tag 0 leaves the control untagged.
  if (row.tag != 0) control->setTag(row.tag);
  return control;
}

}  // namespace lumo::editor
