#include "engine/units/noise/NoiseUnit.h"

namespace lumo::engine {

int NoiseUnit::prepare(const UnitSetup& setup) {
  message_ = setup.record<NoiseMessage>();
  message_.colour = colour_;
  if (noise.init(message_, CNoiseGenerator::kMsgSetup, static_cast<int>(setup.sampleRate)) != 0) return 1;
  noise.setParam(message_, CNoiseGenerator::kMsgColour);
  return 0;
}

void NoiseUnit::setColour(int32_t colour) {
  colour_ = message_.colour = colour;
  noise.setParam(message_, CNoiseGenerator::kMsgColour);
}

void NoiseUnit::sendVoiceState(int voice, int32_t state) {
  message_.voice = voice;
  message_.voiceState = state;
  noise.setParam(message_, CNoiseGenerator::kMsgVoiceState);
}

SignalPort* NoiseUnit::source(int, int voice, bool take) {
  if (take) return noise.getOutputPort(voice);
  noise.releaseOutputPort(voice);
  return nullptr;
}

}  // namespace lumo::engine
