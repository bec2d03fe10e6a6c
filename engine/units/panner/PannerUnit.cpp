#include "engine/units/panner/PannerUnit.h"

namespace lumo::engine {

void PannerUnit::render(const UnitBlock& block) {
  // Voice states are active or idle; the block noted the active ones.
  for (int v = 0; v < block.voiceCount; ++v)
    panner.setVoiceState(v, (block.activeVoices >> v & 1) != 0 ? VOICE_ACTIVE : VOICE_IDLE);
  panner.render();
}

int PannerUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (wire) return panner.connectInput(destination, port, voice, source);
  panner.disconnectInput(destination, voice, source);
  return 0;
}

}  // namespace lumo::engine
