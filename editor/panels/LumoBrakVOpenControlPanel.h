#pragma once
// The extended page (page 1). So far it holds the strip that flips the
// editor back to the closed page; its controls are placed here as they
// are built. GUI thread only.

#include <memory>

#include "widgets/AButton.h"
#include "widgets/APanel.h"
#include "widgets/WidgetDescriptors.h"

class LumoBrakVGuiInterface;
class LumoBrakVInterface;

class LumoBrakVOpenControlPanel : public APanel, public AButtonListener {
 public:
  LumoBrakVOpenControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui);
  ~LumoBrakVOpenControlPanel() override;

  // The page-flip strip: to the closed page, and an open learn window closes.
  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}

  AButton* pageFlipButton() const { return pageFlip_; }

 private:
  LumoBrakVInterface* instrument_;
  LumoBrakVGuiInterface* gui_;
  AButton* pageFlip_ = nullptr;
  std::unique_ptr<ButtonDescriptor> pageFlipLook_;
};
