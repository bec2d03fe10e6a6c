/*
 * Reads the skin preference and accepts it only when it equals one of the known skin offsets.
 */
#include "editor/panels/SkinPreference.h"

#include "editor/tables/ResourceIds.h"
#include "presets/PreferencesStore.h"

namespace lumo::editor {

int readSkinPreference() {
  const juce::String text = lumo::presets::preferencesStore().getValue("skin", "0");
  // Only trimmed text made of digits is parsed, so "-5" or "1a" give 0.
  const int skin = text.trim().containsOnly("0123456789") ? text.trim().getIntValue() : 0;
  for (int offset : tables::kSkinOffsets) {
    if (skin == offset) return skin;
  }
  return 0;
}

}  // namespace lumo::editor
