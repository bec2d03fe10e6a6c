#include "editor/panels/LumoBrakVOpenControlPanel.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/tables/PanelLayouts.h"

LumoBrakVOpenControlPanel::LumoBrakVOpenControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui)
    : APanel(instrument, gui), instrument_(instrument), gui_(gui) {
  const auto& strip = lumo::editor::tables::kOpenPageFlip;
  pageFlipLook_ = std::make_unique<ButtonDescriptor>(nullptr, 10, 10);
  pageFlip_ = new AButton(pageFlipLook_.get(), instrument);
  pageFlip_->setListener(this);
  pageFlip_->setBounds(strip.x, strip.y, strip.width, strip.height);
  addChild(pageFlip_);
}

LumoBrakVOpenControlPanel::~LumoBrakVOpenControlPanel() {
  removeChild(pageFlip_);
  delete pageFlip_;
}

void LumoBrakVOpenControlPanel::buttonPressed(AButton* button, int buttons) {
  if (gui_ != nullptr) gui_->setPage(0);
  if (instrument_ != nullptr) instrument_->closeLearnWindow();
}
