#pragma once
// A plain sound for tests that play the instrument: what they set on a
// record to hear one saw at a steady level.

#include "plugin/model/ProgramRecord.h"

namespace lumo::testing {

// One saw (VCO1) through a half-open filter without its envelope, notes held
// at a steady level, no effects.
inline void sawSound(lumo::plugin::ProgramRecord& r) {
  r.osc2On = r.osc3On = r.noiseOn = 0.0f;
  r.osc1Wave = 0.5f;  // saw
  r.cutoff = 0.45f;
  r.emphasis = 0.2f;
  r.contourAmount = 0.0f;
  r.ampAttack = 0.0f;
  r.ampSustain = 1.0f;
  r.delayOn = r.chorusOn = r.formantFilterOn = 0.0f;
}

}  // namespace lumo::testing
