#pragma once
// The map view: the rendered background of the sound map with one shaped
// button per preset of the cache, at the preset's map position (1024 x 1024
// pixels at zoom 1). A click on a button selects that preset through the
// browser; a click on the empty map blends the four nearest visible presets
// (the morpher); a right click offers to rebuild the map.
//
// Buttons carry their entry: every selection, highlight and load goes by the
// entry's preset identifier, never by a preset's place in a library walk.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/IPresetSelector.h"
#include "soundmap/MapBuild.h"
#include "soundmap/MorpherUtil.h"
#include "soundmap/PresetMapButton.h"
#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

class PresetMapBuilder;

class CPresetMapComponent : public juce::Component, public juce::Button::Listener, public CMorpherUtil {
 public:
  static constexpr int kMapSize = 1024;  // pixels at zoom 1

  // Reads the cache and the background the last build left in the data
  // folder; no cache gives an empty map, no background the plain fill.
  explicit CPresetMapComponent(ISoundMapSupport& support);
  ~CPresetMapComponent() override;

  void setPresetSelector(IPresetSelector* selector) { selector_ = selector; }

  // Toggles on exactly the buttons of the given entries (with notification
  // for those that turn on); with makeVisible those are shown too.
  void highlightEntries(PresetMapEntry* const* entries, int count, bool makeVisible);
  // A button is shown exactly when bit (its category) of the mask is set.
  void applyCategoryFilter(int mask);
  // Buttons at zoom x their map position (kept inside the map), min(32,
  // 16 x zoom) pixels square; the map becomes 1024 x zoom pixels square.
  void setZoom(float zoom);
  float zoom() const { return zoom_; }

  // The (up to) four visible buttons nearest to the point (map pixels), by
  // their centres, in slot order (not sorted by distance): their entries and
  // centres. Answers how many were found.
  int findNearestVisible(float x, float y, PresetMapEntry* entries[kMorphSlots],
                         juce::Point<float> positions[kMorphSlots]) const;

  // The entries the buttons stand for (never resized while the map lives).
  const PresetMapEntries& entries() const { return entries_; }
  PresetMapEntries& entries() { return entries_; }
  int buttonCount() const { return int(buttons_.size()); }
  PresetMapButton* button(int i) const { return buttons_[std::size_t(i)].get(); }
  // The button of an entry of this map, or null.
  PresetMapButton* buttonFor(const PresetMapEntry* entry) const;
  const juce::Image& background() const { return background_; }

  // The rebuild, step by step (a right click starts the first): the menu
  // with "Rebuild map...", the confirmation, then the build behind its
  // progress window; the window closes after the build, finished or not.
  void showRebuildMenu();
  void confirmRebuild();
  void startRebuild();

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& e) override;
  void mouseDrag(const juce::MouseEvent& e) override;
  void mouseUp(const juce::MouseEvent& e) override;
  void buttonClicked(juce::Button* button) override;

 private:
  void morphAt(juce::Point<float> point);
  void rebuildEnded(const MapBuildResult& result);
  void closeAfterRebuild();

  ISoundMapSupport& mapSupport_;
  PresetMapEntries entries_;  // never resized: the buttons point into it
  juce::Image background_;
  IPresetSelector* selector_ = nullptr;
  float zoom_ = 1.0f;
  // The buttons sit on transparent layers of the map's size, a few hundred
  // consecutive buttons each: JUCE paints a component's children comparing
  // each with all later siblings, which for tens of thousands of buttons on
  // the map itself would take minutes. Stacking (later presets on top) and
  // hit-testing stay those of the entries' order.
  std::vector<std::unique_ptr<juce::Component>> layers_;
  std::vector<std::unique_ptr<PresetMapButton>> buttons_;
  std::unique_ptr<PresetMapBuilder> builder_;
};

}  // namespace lumo::soundmap
