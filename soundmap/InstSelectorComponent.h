#pragma once
// The instrument filter: twelve category toggles with their shape icons and
// the "all" / "none" buttons, giving a 12-bit mask of the categories shown
// (bit n = category n). Every change is announced through the change
// broadcaster; a Shift-click on a toggle leaves only that category on.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "soundmap/PresetMapButton.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {

class CInstSelectorComponent : public juce::Component,
                               public juce::ChangeBroadcaster,
                               public juce::Button::Listener {
 public:
  CInstSelectorComponent();
  ~CInstSelectorComponent() override;

  int mask() const { return mask_; }

  // Category k shown or not; with Shift held only k is shown.
  void toggleCategory(int category, bool on);
  // Every toggle takes its bit of the mask, without notification.
  void setToggles(int mask);

  juce::ToggleButton& toggle(int category) { return *toggles_[std::size_t(category)]; }
  PresetMapButton& icon(int category) { return *icons_[std::size_t(category)]; }
  juce::ImageButton& allButton() { return *all_; }
  juce::ImageButton& noneButton() { return *none_; }

  void paint(juce::Graphics& g) override;
  void resized() override;
  void buttonClicked(juce::Button* button) override;

 private:
  int mask_ = kAllCategoriesMask;
  std::unique_ptr<juce::ImageButton> all_;
  std::unique_ptr<juce::ImageButton> none_;
  std::array<std::unique_ptr<juce::ToggleButton>, kCategoryCount> toggles_;
  std::array<std::unique_ptr<PresetMapButton>, kCategoryCount> icons_;
};

// The 38 x 23 pictures of the "all" and "none" buttons: an "ALL" caption
// with an empty box ("all") or a filled one ("none"), drawn pressed in dark
// red.
juce::Image drawCategoryAllPicture(bool filledBox, bool pressed);

}  // namespace lumo::soundmap
