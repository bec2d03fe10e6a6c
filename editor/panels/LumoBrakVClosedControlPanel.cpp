/*
 * Lays out the closed front page from the kClosedPanel table. Each row becomes a control through
 * makeControl, except the page-flip row, which becomes a button without a picture that the panel
 * listens to. Knobs (double knobs included), switches and the lamp are kept in table order so the
 * destructor can drop them. idle refreshes the lamp from the instrument's overload flag before the
 * children's idle.
 */
#include "editor/panels/LumoBrakVClosedControlPanel.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/panels/PanelControls.h"
#include "editor/tables/PanelLayouts.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASwitch.h"

LumoBrakVClosedControlPanel::LumoBrakVClosedControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui)
    : APanel(instrument, gui), instrument_(instrument), gui_(gui) {
  using lumo::editor::tables::Widget;
  std::size_t knob = 0;
  std::size_t sw = 0;
  for (const auto& row : lumo::editor::tables::kClosedPanel) {
    if (row.widget == Widget::PageFlip) {
      // Draws nothing; no other control lies in its strip.
      pageFlipLook_ = std::make_unique<ButtonDescriptor>(nullptr, 10, 10);
      pageFlip_ = new AButton(pageFlipLook_.get(), instrument);
      pageFlip_->setListener(this);
      pageFlip_->setBounds(row.x, row.y, row.width, row.height);
      addChild(pageFlip_);
      continue;
    }
    AComponent* control = lumo::editor::makeControl(row, instrument);
    // Rows that makeControl cannot build are skipped and never added.
    if (control == nullptr) continue;
    // The table may hold at most 27 knob rows and 17 switch rows, because these indices advance
    // without a bound check.
    if (row.widget == Widget::Knob || row.widget == Widget::DoubleKnob) knobs_[knob++] = static_cast<AKnob*>(control);
    if (row.widget == Widget::Switch) switches_[sw++] = static_cast<ASwitch*>(control);
    if (row.widget == Widget::Lamp) lamp_ = static_cast<ALamp*>(control);
    addChild(control);
  }
}

LumoBrakVClosedControlPanel::~LumoBrakVClosedControlPanel() {
  lumo::editor::dropControls(*this, knobs_);
  lumo::editor::dropControls(*this, switches_);
  lumo::editor::dropControl(*this, lamp_);
  lumo::editor::dropControl(*this, pageFlip_);
}

void LumoBrakVClosedControlPanel::idle() {
  // The lamp's state is 1 while an overload is reported and 0 otherwise.
  if (lamp_ != nullptr && instrument_ != nullptr) lamp_->setState(instrument_->takeExternalInputOverload() ? 1 : 0);
  APanel::idle();
}

void LumoBrakVClosedControlPanel::buttonPressed(AButton* button, int buttons) {
  // Any pressed button goes to page 1; the strip is the only button whose listener is this panel.
  if (gui_ != nullptr) gui_->setPage(1);
  if (instrument_ != nullptr) instrument_->closeLearnWindow();
}
