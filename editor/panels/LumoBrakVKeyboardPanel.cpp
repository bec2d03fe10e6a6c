/*
 * Builds the strip below the control pages from the kKeyboardPanel table. The keyboard and the
 * about hit zone are made directly, and every other row through makeControl; row 1 gets its own
 * copy of the pitch-wheel look, set to spring back. keyOn and keyOff light keys on the keyboard. A
 * click on the hit zone shows a modal about box whose texts come from aboutTitle and aboutMessage.
 */
#include "editor/panels/LumoBrakVKeyboardPanel.h"

#include <cstdio>

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/panels/PanelControls.h"
#include "editor/tables/PanelLayouts.h"
#include "platform/gui/GuiPresenter.h"
#include "widgets/AKnob.h"
#include "widgets/ALumoBrakKeyboard.h"
#include "widgets/ASwitch.h"

#ifndef LUMO_SOURCE_REVISION
#define LUMO_SOURCE_REVISION "0000000"
#endif

namespace {
constexpr int kPitchWheelRow = 1;
constexpr int kPitchWheelLook = 72;
}  // namespace

LumoBrakVKeyboardPanel::LumoBrakVKeyboardPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui)
    : APanel(instrument, gui), instrument_(instrument) {
  buildControls();
}

LumoBrakVKeyboardPanel::~LumoBrakVKeyboardPanel() { destroyControls(); }

void LumoBrakVKeyboardPanel::buildControls() {
  using lumo::editor::tables::Widget;
  // The pitch wheel returns to the middle after release: a look of its own.
  pitchWheelLook_ = std::make_unique<KnobDescriptor>(*LumoBrakVGuiInterface::getKnobDescriptor(kPitchWheelLook));
  pitchWheelLook_->springBack = true;
  std::size_t knob = 0;
  std::size_t sw = 0;
  // row counts every table entry, the keyboard and hit zone included, so kPitchWheelRow means the
  // table's second entry.
  int row = 0;
  for (const auto& place : lumo::editor::tables::kKeyboardPanel) {
    AComponent* control = nullptr;
    if (place.widget == Widget::Keyboard) {
      keyboard_ = new ALumoBrakKeyboard(instrument_);
      keyboard_->setBounds(place.x, place.y, place.width, place.height);
      control = keyboard_;
    } else if (place.widget == Widget::HitZone) {
      // The zone gets id 0, and hitZoneClicked does not look at the id.
      zone_ = new AHitZone(0, this);
      zone_->setBounds(place.x, place.y, place.width, place.height);
      control = zone_;
    } else {
      control = lumo::editor::makeControl(place, instrument_, row == kPitchWheelRow ? pitchWheelLook_.get() : nullptr);
      // knobs_ holds 3 entries and switches_ 6; the table must list no more, since the counters
      // are not checked.
      if (place.widget == Widget::Knob) knobs_[knob++] = static_cast<AKnob*>(control);
      if (place.widget == Widget::Switch) switches_[sw++] = static_cast<ASwitch*>(control);
    }
    addChild(control);
    ++row;
  }
}

void LumoBrakVKeyboardPanel::destroyControls() {
  // The arrays are dropped first, then the single controls, each pointer once.
  lumo::editor::dropControls(*this, knobs_);
  lumo::editor::dropControls(*this, switches_);
  lumo::editor::dropControl(*this, keyboard_);
  lumo::editor::dropControl(*this, zone_);
}

void LumoBrakVKeyboardPanel::keyOn(int note) {
  // keyOn and keyOff do nothing until the keyboard exists.
  if (keyboard_ != nullptr) keyboard_->setKeyLit(note, true);
}

void LumoBrakVKeyboardPanel::keyOff(int note) {
  if (keyboard_ != nullptr) keyboard_->setKeyLit(note, false);
}

std::string LumoBrakVKeyboardPanel::aboutTitle() {
  char title[128];
  // snprintf cuts the text at the buffer's size instead of writing past it.
  std::snprintf(title, sizeof title, "%s%s%s", "Lumo V2", " EFX", "");
  return title;
}

std::string LumoBrakVKeyboardPanel::aboutMessage() {
  char message[256];
  // The revision macro is used when the build defines it, and __DATE__ and __TIME__ give the
  // moment of compilation.
  std::snprintf(message, sizeof message, "%s - build %s    %s\n%s\n(%s / %s)", "2.6.0.400", "400", "64-bit",
                LUMO_SOURCE_REVISION, __DATE__, __TIME__);
  return message;
}

void LumoBrakVKeyboardPanel::hitZoneClicked(int id) {
  // The box is modal; the widget tree has seen the whole click already (the
  // hit zone answers the mouse-down), so nothing needs to be replayed after it.
  // It informs: the information icon, not a warning.
  lumo::gui::presenter().showMessage(lumo::gui::AlertIcon::Info, aboutTitle(), aboutMessage(), "OK");
}
