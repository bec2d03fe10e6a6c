#pragma once
// The voice panner as an engine unit: the "Pan Mod" destination; it renders
// just before the stereo sum, from the voices that sound.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/panner/VoicePanner.h"

namespace lumo::engine {

class PannerUnit final : public EngineUnit {
 public:
  CVoicePanner unit;

  int prepare(const UnitSetup&) override { return 0; }
  void render(const UnitBlock& block) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;
};

}  // namespace lumo::engine
