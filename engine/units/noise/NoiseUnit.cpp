/*
 * Runs the noise generator as an engine unit. prepare rebuilds it from the setup record but keeps
 * the colour chosen with setColour, and source takes or releases a voice's port.
 */
#include "engine/units/noise/NoiseUnit.h"

namespace lumo::engine {

int NoiseUnit::prepare(const UnitSetup& setup) {
  message = setup.record<NoiseMessage>();
  message.colour = colour_;
  if (unit.init(message, CNoiseGenerator::kMsgSetup, static_cast<int>(setup.sampleRate)) != 0) return 1;
  unit.setParam(message, CNoiseGenerator::kMsgColour);
  return 0;
}

void NoiseUnit::setColour(int32_t colour) {
  colour_ = message.colour = colour;
  unit.setParam(message, CNoiseGenerator::kMsgColour);
}

SignalPort* NoiseUnit::source(int, int voice, bool take) {
  if (take) return unit.getOutputPort(voice);
  unit.releaseOutputPort(voice);
  return nullptr;
}

}  // namespace lumo::engine
