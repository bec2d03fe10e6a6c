#pragma once
// The content of the "Sound MAP" window: the browser bar, three views of the
// preset library (the map, the list, the morph pad), the category filter,
// the navigator and the zoom keys. It owns the browsing state: the preset
// shown, a back and a forward history and four snapshot memories. Every
// request to show or load a preset (from the map, the list, the bar, the
// morph pad or the instrument's tool bar) goes through it; a preset counts
// as shown only once the instrument has loaded it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

#include "soundmap/IPresetSelector.h"
#include "soundmap/InstSelectorComponent.h"
#include "soundmap/MapNavigator.h"
#include "soundmap/MorpherComponent.h"
#include "soundmap/PresetBrowserBar.h"
#include "soundmap/PresetListComponent.h"
#include "soundmap/PresetMapComponent.h"
#include "soundmap/PresetMapEntry.h"

class ISoundMapSupport;

namespace lumo::soundmap {

// The zoom slider: its value with two decimals ("1.00").
class ZoomSlider : public juce::Slider {
 public:
  juce::String getTextFromValue(double value) override { return juce::String(value, 2); }
};

class PresetBrowser : public juce::Component,
                      private juce::ChangeListener,
                      private juce::ActionListener,
                      public IPresetSelector,
                      private juce::Slider::Listener,
                      private juce::Button::Listener {
 public:
  static constexpr int kWidth = 641;
  static constexpr int kHeight = 542;
  enum class View { Map, List, Morpher };
  // The snapshot memories, in the order of their slots.
  enum Slot { kNorth, kEast, kSouth, kWest, kSlotCount };

  // The map reads what the instrument's last build left (cache and picture).
  explicit PresetBrowser(ISoundMapSupport& support);
  ~PresetBrowser() override;

  // The user picked a preset (map or list): loads it; on success it becomes
  // the shown preset and the one before goes onto the back history, and the
  // forward history is cleared. Nothing while another preset is being shown
  // or when it is already the shown one.
  void selectEntry(PresetMapEntry* entry) override;
  // The same for a preset the instrument already plays (chosen elsewhere).
  void showLoadedEntry(PresetMapEntry* entry);
  // The instrument now plays the preset of this identifier; ignored when the
  // map has no such preset.
  void showPresetById(int32_t presetId);
  // Asks the instrument to close this window (the map was rebuilt).
  void closeBrowser() override;

  // The browser's commands: "<", ">", "ZI", "ZO", "ZA", "ZF", "SM", "SL",
  // "SMo", "FN", "FE", "FS", "FW" (recall or store a snapshot) and "fn",
  // "fe", "fs", "fw" (store). Other texts do nothing.
  void actionListenerCallback(const juce::String& command) override;

  // What the browser shows and holds.
  PresetMapEntry* currentEntry() const { return current_; }
  const std::vector<PresetMapEntry*>& backHistory() const { return back_; }
  const std::vector<PresetMapEntry*>& forwardHistory() const { return forward_; }
  PresetMapEntry* snapshot(Slot slot) const { return slots_[std::size_t(slot)]; }
  int countSnapshots() const;
  View view() const { return view_; }
  PresetMapEntries& entries() { return map_.entries(); }
  double zoom() const { return zoomSlider_.getValue(); }
  // Applies a category mask (bit n shows category n) to the map and the list.
  void applyCategoryMask(int mask);

  PresetBrowserBar& bar() { return bar_; }
  PresetListComponent& list() { return list_; }
  ZoomSlider& zoomSlider() { return zoomSlider_; }
  ObservableViewport& mapViewport() { return viewport_; }
  CPresetMapComponent& map() { return map_; }
  CInstSelectorComponent& categoryFilter() { return categoryFilter_; }
  CMorpherComponent& morpher() { return morpher_; }
  CMapNavigator& navigator() { return navigator_; }
  // The zoom keys: out, in, actual size, fit.
  juce::Button& zoomButton(int index) { return zoomButtons_[std::size_t(index)]; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  // Loads (unless already loaded) and shows the entry; false, with nothing
  // changed, when another show is under way or the load failed.
  bool showEntry(PresetMapEntry* entry, bool alreadyLoaded);
  // Makes the map, navigator, list and bar show the current preset.
  void displayCurrent();
  void pickEntry(PresetMapEntry* entry, bool alreadyLoaded);
  void stepHistory(std::vector<PresetMapEntry*>& from, std::vector<PresetMapEntry*>& to);
  void recallOrStoreSnapshot(Slot slot);
  void storeSnapshot(Slot slot);
  void showView(View view);
  void updateHistoryButtons();

  void changeListenerCallback(juce::ChangeBroadcaster* source) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

  ISoundMapSupport& support_;
  std::vector<PresetMapEntry*> back_;
  std::vector<PresetMapEntry*> forward_;
  PresetMapEntry* current_ = nullptr;
  SnapshotSlots slots_{};
  int showing_ = 0;  // a show is under way
  View view_ = View::Map;

  PresetListComponent list_;
  CMorpherComponent morpher_;
  ObservableViewport viewport_{"map viewport"};
  CPresetMapComponent map_;  // holds the entries everything points into
  CInstSelectorComponent categoryFilter_;
  CMapNavigator navigator_;
  ZoomSlider zoomSlider_;
  PresetBrowserBar bar_;
  std::array<juce::ImageButton, 4> zoomButtons_;
};

}  // namespace lumo::soundmap
