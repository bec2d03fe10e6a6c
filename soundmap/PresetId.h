#pragma once
// Preset identifiers: one integer naming a bank, a sub-bank and a preset.
// id = bank * 1000000 + subBank * 1000 + preset + 1001001, from 0-based indices.

#include <cstdint>

struct PresetPosition {
  int32_t bank = 0;
  int32_t subBank = 0;
  int32_t preset = 0;
};

int32_t packPresetId(int32_t bank, int32_t subBank, int32_t preset);
PresetPosition unpackPresetId(int32_t id);

// Whether some library position has this identifier: a bank from 0, a
// sub-bank and a preset index from 0 to 998 (the most an identifier
// carries).
bool isPossiblePresetId(int32_t id);
