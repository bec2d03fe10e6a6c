#pragma once
// A map entry at a place, of a category, as the background tests draw them.

#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap::testing {

inline PresetMapEntry at(float x, float y, int category) {
  PresetMapEntry e;
  e.x = x;
  e.y = y;
  e.category = category;
  return e;
}

}  // namespace lumo::soundmap::testing
