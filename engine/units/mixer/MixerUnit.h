#pragma once
// The source mixer as an engine unit: the main mix (channels 0-4: VCO1,
// VCO2, VCO3, noise, the external input) and the modulation mix (channels 5
// and 6: VCO3 against noise, balanced per voice) as sources, the channels'
// audio and AM inputs as destinations.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/mixer/SourceMixer.h"

namespace lumo::engine {

class MixerUnit final : public EngineUnit {
 public:
  CSourceMixer mixer;
  MixerMessage message;  // the record every message to the mixer goes through

  int prepare(const UnitSetup& setup) override;
  void release() override { mixer.freeBuffers(); }
  void setSampleRate(float sampleRate) override { mixer.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void setVoiceCount(int count) override;
  void setFreeRunning(bool freeRunning) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void render(const UnitBlock&) override { mixer.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  void sendVoiceState(int voice, int32_t state);
};

}  // namespace lumo::engine
