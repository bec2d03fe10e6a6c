#include "engine/units/panner/PannerUnit.h"

namespace lumo::engine {

void PannerUnit::render(const UnitBlock& block) {
  // Voice states are active or idle; the block noted the active ones.
  unit.setActiveVoices(block.activeVoices, block.voiceCount);
  unit.render();
}

int PannerUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (wire) return unit.connectInput(destination, port, voice, source);
  unit.disconnectInput(destination, voice, source);
  return 0;
}

}  // namespace lumo::engine
