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

  // Units that keep the last sample of the previous block in front of the
  // current one need a history of at least 1.
  bool usable(int minHistory = 0) const {
    return blockLength >= 1 && blockLength <= kMaxLength && historyLength >= minHistory &&
           historyLength <= kMaxLength;
  }
};

// The setup's dimensions (voice count held to 1..32) when fromSetup, else the defaults.
inline UnitDimensions unitDimensions(bool fromSetup, int blockLength, int historyLength, int voiceCount,
                                     UnitDimensions defaults = {}) {
  if (!fromSetup) return defaults;
  return UnitDimensions{blockLength, historyLength, std::clamp(voiceCount, 1, kMaxVoices)};
}

}  // namespace lumo::engine
