#pragma once
// The LFO as an engine unit: one source for every voice, rate and amount
// inputs per voice; it renders only while a route reads it.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/lfo/Lfo.h"

namespace lumo::engine {

class LfoUnit final : public EngineUnit {
 public:
  CLfo lfo;
  LfoMessage message;  // the record every message to the LFO goes through

  int prepare(const UnitSetup& setup) override;
  void release() override { lfo.freeBuffers(); }
  void setSampleRate(float sampleRate) override { lfo.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void setVoiceCount(int count) override;
  void updateVoice(int voice, const VoiceSettings& settings) override { sendVoiceState(voice, settings.state); }
  void render(const UnitBlock&) override { lfo.render(); }
  // Unused, the LFO's own render zeroes its output once.
  void silenceOutputs() override { lfo.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  void sendVoiceState(int voice, int32_t state);
};

}  // namespace lumo::engine
