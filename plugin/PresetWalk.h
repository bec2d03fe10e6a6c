#pragma once
// The test interface's walk over the presets of the library by identifier
// (bank x 1000000 + sub-bank x 1000 + preset + 1001001): preset by preset,
// then sub-bank by sub-bank, then bank by bank, never into the last bank
// (the "All" bank, which only gathers the others). The counts are the
// library's: `counts` answers bankCount(), subBankCount(b) and
// presetCount(b, s) as the plug-in does (-1 or 0 for what does not exist).

#include <cstdint>

#include "soundmap/PresetId.h"

// The identifier after `id`; -1 after the last sub-bank of the last real
// bank. Any negative identifier starts the walk at the first preset.
template <class LibraryCounts>
int32_t nextPresetIdentifier(int32_t id, const LibraryCounts& counts) {
  if (id < 0) return packPresetId(0, 0, 0);
  PresetPosition p = unpackPresetId(id);
  if (++p.preset < counts.presetCount(p.bank, p.subBank)) return packPresetId(p.bank, p.subBank, p.preset);
  p.preset = 0;
  if (++p.subBank < counts.subBankCount(p.bank)) return packPresetId(p.bank, p.subBank, p.preset);
  p.subBank = 0;
  if (++p.bank >= counts.bankCount() - 1) return -1;
  return packPresetId(p.bank, p.subBank, p.preset);
}
