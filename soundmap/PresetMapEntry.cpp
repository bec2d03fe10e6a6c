/*
 * Fills the fixed-size text fields of an entry and finds entries by preset identifier, with the
 * non-const lookup reusing the const one.
 */
#include "soundmap/PresetMapEntry.h"

#include <algorithm>
#include <cstring>

namespace lumo::soundmap {

void setEntryText(char (&field)[PresetMapEntry::kTextSize], std::string_view text) {
  // Example: a 30-byte text copies 23 bytes and zeroes the last byte; an empty text leaves all 24
  // bytes zero.
  const std::size_t length = std::min<std::size_t>(text.size(), PresetMapEntry::kTextSize - 1);
  if (length > 0) std::memcpy(field, text.data(), length);
  // Zeroing the rest of the field leaves no bytes of an earlier, longer text behind.
  std::memset(field + length, 0, PresetMapEntry::kTextSize - length);
}

const PresetMapEntry* findMapEntry(const PresetMapEntries& entries, int32_t presetId) {
  // A linear search, so with duplicate identifiers the first entry wins.
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [presetId](const PresetMapEntry& e) { return e.presetId == presetId; });
  return it != entries.end() ? &*it : nullptr;
}

PresetMapEntry* findMapEntry(PresetMapEntries& entries, int32_t presetId) {
  return const_cast<PresetMapEntry*>(findMapEntry(static_cast<const PresetMapEntries&>(entries), presetId));
}

}  // namespace lumo::soundmap
