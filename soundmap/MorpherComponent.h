#pragma once
// The morph pad: a 512 x 512 polar chart with four snapshot places (north,
// east, south, west). The browser fills the places with snapshots of
// presets; pressing and dragging on the pad blends them by distance. The
// snapshot buttons report their place ("FN", "FE", "FS", "FW") through the
// action broadcaster.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/MorpherUtil.h"
#include "soundmap/PresetMapButton.h"

namespace lumo::soundmap {

class CMorpherComponent : public juce::Component,
                          public CMorpherUtil,
                          public juce::ActionBroadcaster,
                          public juce::Button::Listener {
 public:
  static constexpr int kSize = 512;

  explicit CMorpherComponent(ISoundMapSupport& support);
  ~CMorpherComponent() override;

  // Slot k (0 north, 1 east, 2 south, 3 west) takes the entry and the live
  // program, which the browser has just loaded.
  void setSnapshot(PresetMapEntry* entry, int slot);

  juce::Label& caption(int slot) { return *captions_[std::size_t(slot)]; }
  PresetMapButton& snapshotButton(int slot) { return *buttons_[std::size_t(slot)]; }

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& e) override;
  void mouseDrag(const juce::MouseEvent& e) override;
  void mouseUp(const juce::MouseEvent& e) override;
  void buttonClicked(juce::Button* button) override;

 private:
  std::array<std::unique_ptr<juce::Label>, kMorphSlots> captions_;
  std::array<std::unique_ptr<PresetMapButton>, kMorphSlots> buttons_;
  juce::Image background_;
};

// The pad's background: a dark grid under a polar chart (circles, spokes
// every 45 degrees labelled 0 to 315, radius marks 0 to 100).
juce::Image drawMorphPadBackground();

}  // namespace lumo::soundmap
