#pragma once
// The noise generator as an engine unit: one source, read by every voice.

#include <cstdint>

#include "engine/dsp/EngineUnit.h"
#include "engine/units/noise/NoiseGenerator.h"

namespace lumo::engine {

class NoiseUnit final : public EngineUnit {
 public:
  CNoiseGenerator noise;

  int prepare(const UnitSetup& setup) override;
  void release() override { noise.freeBuffers(); }
  void setSampleRate(float sampleRate) override { noise.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void updateVoice(int voice, const VoiceSettings& settings) override { sendVoiceState(voice, settings.state); }
  void render(const UnitBlock&) override { noise.render(); }
  SignalPort* source(int source, int voice, bool take) override;

  // White (CNoiseGenerator::kColourWhite) or pink; kept across a new set-up.
  void setColour(int32_t colour);

 private:
  void sendVoiceState(int voice, int32_t state);

  int32_t colour_ = CNoiseGenerator::kColourWhite;
  NoiseMessage message_;
};

}  // namespace lumo::engine
