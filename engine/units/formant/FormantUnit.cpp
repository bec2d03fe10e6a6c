/*
 * Connects the formant filter to the engine's master bus. prepare keeps the block length that each
 * render hands to the filter, and input maps route destinations onto the filter's X and Y inputs.
 */
#include "engine/units/formant/FormantUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int FormantUnit::prepare(const UnitSetup& setup) {
  blockLength_ = setup.geometry.blockLength;
  return 0;
}

void FormantUnit::renderMasterBus(float* left, float* right, const UnitBlock& block) {
  unit.render(left, right, blockLength_, block.voiceCount, block.summedVoices);
}

int FormantUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  // Every destination other than DST_FORMANT_X is taken as the Y input. Unwiring always reports 0.
  const int kind = destination == DST_FORMANT_X ? CFormantFilter::kInputX : CFormantFilter::kInputY;
  if (wire) return unit.connectInput(kind, port, voice, source);
  unit.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
