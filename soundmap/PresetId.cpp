/*
 * Converts between 0-based bank, sub-bank and preset indices and one packed identifier.
 */
#include "soundmap/PresetId.h"

int32_t packPresetId(int32_t bank, int32_t subBank, int32_t preset) {
  // Computed in 64 bits and clamped so that huge indices cannot overflow.
  const int64_t id = int64_t(bank) * 1000000 + int64_t(subBank) * 1000 + int64_t(preset) + 1001001;
  if (id > INT32_MAX) return INT32_MAX;
  if (id < INT32_MIN) return INT32_MIN;
  return int32_t(id);
}

PresetPosition unpackPresetId(int32_t id) {
  PresetPosition p;
  // Each field holds its index plus 1. For example, bank 2, sub-bank 3, preset 4 pack to 3004005,
  // which unpacks to 3-1, 4-1 and 5-1.
  p.bank = id / 1000000 - 1;
  p.subBank = (id / 1000) % 1000 - 1;
  p.preset = id % 1000 - 1;
  return p;
}

bool isPossiblePresetId(int32_t id) {
  const PresetPosition p = unpackPresetId(id);
  return p.bank >= 0 && p.subBank >= 0 && p.preset >= 0;
}
