#pragma once
// The output amplifier as an engine unit: the voice output (read by the
// stereo sum, and a source) and its low-passed copy ("Vca Out") as sources,
// the audio, envelope and AM inputs.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/amplifier/OutputAmp.h"

namespace lumo::engine {

class AmplifierUnit final : public EngineUnit {
 public:
  COutputAmp amplifier;
  AmpMessage message;  // the record every message to the amplifier goes through

  int prepare(const UnitSetup& setup) override;
  void release() override { amplifier.freeBuffers(); }
  void setSampleRate(float sampleRate) override { amplifier.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void setVoiceCount(int count) override;
  void updateVoice(int voice, const VoiceSettings& settings) override { sendVoiceState(voice, settings.state); }
  void render(const UnitBlock&) override { amplifier.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  void sendVoiceState(int voice, int32_t state);
};

}  // namespace lumo::engine
