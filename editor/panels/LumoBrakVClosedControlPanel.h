#pragma once
// The classic front page (page 0): oscillators, mixer, filter and amplifier
// envelopes and the output section, each control bound to its parameter at
// its table position; a lamp for the external input's overload; and an
// invisible strip across the panel that flips the editor to the open page.
// GUI thread only.

#include <array>
#include <memory>

#include "widgets/AButton.h"
#include "widgets/APanel.h"
#include "widgets/WidgetDescriptors.h"

class AKnob;
class ALamp;
class ASwitch;
class LumoBrakVGuiInterface;
class LumoBrakVInterface;

class LumoBrakVClosedControlPanel : public APanel, public AButtonListener {
 public:
  static constexpr int kKnobCount = 27;
  static constexpr int kSwitchCount = 17;

  LumoBrakVClosedControlPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui);
  ~LumoBrakVClosedControlPanel() override;

  // The overload lamp follows the external input, then the children's idle.
  void idle() override;
  // The page-flip strip: to the open page, and an open learn window closes.
  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}

  const std::array<AKnob*, kKnobCount>& knobs() const { return knobs_; }
  const std::array<ASwitch*, kSwitchCount>& switches() const { return switches_; }
  ALamp* lamp() const { return lamp_; }
  AButton* pageFlipButton() const { return pageFlip_; }

 private:
  LumoBrakVInterface* instrument_;
  LumoBrakVGuiInterface* gui_;
  std::array<AKnob*, kKnobCount> knobs_{};
  std::array<ASwitch*, kSwitchCount> switches_{};
  ALamp* lamp_ = nullptr;
  AButton* pageFlip_ = nullptr;
  std::unique_ptr<ButtonDescriptor> pageFlipLook_;
};
