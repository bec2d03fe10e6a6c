#pragma once
// What the map view and the preset list report to the browser that holds
// them: the user picked a preset, or the window must close (after a map
// rebuild, whose result is read only by a fresh window).

#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

class IPresetSelector {
 public:
  virtual ~IPresetSelector() = default;
  // The user picked the preset of this entry (an entry of the map's list).
  virtual void selectEntry(PresetMapEntry* entry) = 0;
  // Asks the window to close. The caller touches nothing of the window, the
  // browser or the map afterwards: they may already be gone.
  virtual void closeBrowser() {}
};

}  // namespace lumo::soundmap
