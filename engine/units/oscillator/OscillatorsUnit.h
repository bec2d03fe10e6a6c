#pragma once
// The three oscillator banks (VCO1-3) as one engine unit: their audio and
// sync sources, their inputs (one bank's, or the FM and PWM inputs of two or
// three banks together), the voices' pitches, widths and sync flags.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/oscillator/OscillatorBank.h"
#include "engine/units/oscillator/OscillatorMessage.h"

namespace lumo::engine {

class OscillatorsUnit final : public EngineUnit {
 public:
  // The pitch of an oscillator without keyboard control, and of every idle voice.
  static constexpr float kFixedFrequency = 261.62f;

  COscillatorBank banks[3];  // VCO1, VCO2, VCO3

  int prepare(const UnitSetup& setup) override;
  void release() override;
  void setSampleRate(float sampleRate) override;
  void idleVoice(int voice, const VoiceSettings& settings) override;
  void setVoiceCount(int count) override;
  void setFreeRunning(bool freeRunning) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void render(const UnitBlock&) override;
  void startNewSound() override;
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // The pitch wheel's range in octaves, for every bank.
  void setBendRange(float octaves);
  // A bank (0..2) that sounds one oscillator for all voices.
  void setSingleOscillator(int bank, int32_t on);
  // A bank's waveforms for a voice (saw, pulse, triangle, triangle-saw);
  // VCO3 has no triangle-saw, its inverted saw comes as invertedSaw.
  void setWaveforms(int bank, int voice, const int32_t (&flags)[4], int32_t invertedSaw);
  // The same for voices 0 to voices - 1, at once.
  void setWaveformsForVoices(int bank, int voices, const int32_t (&flags)[4], int32_t invertedSaw);
  void setDrift(float step, float amount);
  // The modulation wheel's depth, for every bank.
  void setWheelDepth(int voice, float depth);

 private:
  void fillWaveforms(int bank, int voice, const int32_t (&flags)[4], int32_t invertedSaw);

  OscillatorMessage message;  // the record every message to the banks goes through
};

}  // namespace lumo::engine
