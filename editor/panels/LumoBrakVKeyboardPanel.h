#pragma once
// The panel under the control pages: bend range, pitch and modulation
// wheels (the pitch wheel springs back to the middle), the glide, release
// and legato switches, the on-screen keyboard, and an invisible zone over
// the logo that shows the about box. GUI thread only.

#include <array>
#include <memory>

#include "widgets/AHitZone.h"
#include "widgets/APanel.h"
#include "widgets/WidgetDescriptors.h"

class AKnob;
class ALumoBrakKeyboard;
class ASwitch;
class LumoBrakVGuiInterface;
class LumoBrakVInterface;

class LumoBrakVKeyboardPanel : public APanel, public AHitZoneListener {
 public:
  LumoBrakVKeyboardPanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui);
  ~LumoBrakVKeyboardPanel() override;

  void hitZoneClicked(int id) override;
  void keyOn(int note);
  void keyOff(int note);

  ALumoBrakKeyboard* keyboard() const { return keyboard_; }
  AHitZone* aboutZone() const { return zone_; }
  const std::array<AKnob*, 3>& knobs() const { return knobs_; }
  const std::array<ASwitch*, 6>& switches() const { return switches_; }

  // The about box's texts.
  static std::string aboutTitle();
  static std::string aboutMessage();

 private:
  void buildControls();
  void destroyControls();

  LumoBrakVInterface* instrument_;
  std::unique_ptr<KnobDescriptor> pitchWheelLook_;
  std::array<AKnob*, 3> knobs_{};
  std::array<ASwitch*, 6> switches_{};
  ALumoBrakKeyboard* keyboard_ = nullptr;
  AHitZone* zone_ = nullptr;
};
