#include "engine/units/panner/PannerUnit.h"

namespace lumo::engine {

void PannerUnit::render(const UnitBlock& block) {
  // Voice states are active or idle; the block noted the active ones.
  for (int v = 0; v < block.voiceCount; ++v)
    unit.setVoiceState(v, (block.activeVoices >> v & 1) != 0 ? VOICE_ACTIVE : VOICE_IDLE);
  unit.render();
}

int PannerUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (wire) return unit.connectInput(destination, port, voice, source);
  unit.disconnectInput(destination, voice, source);
  return 0;
}

}  // namespace lumo::engine
