#pragma once
// One preset on the sound map: its identifier, category, map position and
// the names the map shows. The feature walk creates the entries, the scaling
// gives them their positions, the cache file keeps them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumo::soundmap {

// The map is 1024 units square; positions run from 0 to 1023.
constexpr float kMapLargestCoordinate = 1023.0f;
// Where a preset lands on an axis along which all presets agree (one or two
// presets, identical sounds, a decomposition that found nothing).
constexpr float kMapCentre = kMapLargestCoordinate / 2.0f;

struct PresetMapEntry {
  static constexpr int kTextSize = 24;  // 23 bytes and a terminating zero

  int32_t presetId = -1;  // packed preset identifier
  int32_t category = 0;   // 0-11
  float x = 0.0f;         // map position, 0-1023 after scaling
  float y = 0.0f;
  uint8_t flagA = 0;      // kept through the cache, otherwise unused
  uint8_t flagB = 0;
  char name[kTextSize] = {};
  char author[kTextSize] = {};  // the name of the preset's bank
};

using PresetMapEntries = std::vector<PresetMapEntry>;

// Copies text into a name field, cut to its first 23 bytes, zero-terminated.
void setEntryText(char (&field)[PresetMapEntry::kTextSize], std::string_view text);

// The first entry with that identifier, or null.
const PresetMapEntry* findMapEntry(const PresetMapEntries& entries, int32_t presetId);
PresetMapEntry* findMapEntry(PresetMapEntries& entries, int32_t presetId);

}  // namespace lumo::soundmap
