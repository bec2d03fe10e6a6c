#pragma once
// The block length, history length and voice count a unit's init works
// with: those of its setup record when the engine sets it up, otherwise the
// defaults a unit keeps for a setup of its own. usable() tells whether the
// lengths are ones to allocate for.

#include <algorithm>

#include "engine/dsp/SignalPort.h"

namespace lumo::engine {

struct UnitDimensions {
  static constexpr int kMaxLength = 4096;

  int blockLength = kBlockLength;
  int historyLength = 12;
  int voiceCount = kMaxVoices;

  // A block of minBlock..4096 samples and a history of minHistory..4096 (a
  // unit that keeps the last sample of the previous block in front of the
  // current one needs a history of at least 1).
  bool usable(int minHistory = 0, int minBlock = 1) const {
    return blockLength >= minBlock && blockLength <= kMaxLength && historyLength >= minHistory &&
           historyLength <= kMaxLength;
  }
};

// What most units keep for a setup of their own: one voice, a block of 44,
// a history of 12.
constexpr UnitDimensions kOwnSetupDimensions{kBlockLength, 12, 1};

// The setup's dimensions (voice count held to fewestVoices..32) when
// fromSetup, else the defaults.
inline UnitDimensions unitDimensions(bool fromSetup, int blockLength, int historyLength, int voiceCount,
                                     UnitDimensions defaults = {}, int fewestVoices = 1) {
  if (!fromSetup) return defaults;
  return UnitDimensions{blockLength, historyLength, std::clamp(voiceCount, fewestVoices, kMaxVoices)};
}

// The same, read from a setup record with blockLength, historyLength and voiceCount.
template <class Record>
UnitDimensions unitDimensions(bool fromSetup, const Record& setup, UnitDimensions defaults = {},
                              int fewestVoices = 1) {
  return unitDimensions(fromSetup, setup.blockLength, setup.historyLength, setup.voiceCount, defaults, fewestVoices);
}

}  // namespace lumo::engine
