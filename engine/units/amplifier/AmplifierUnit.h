#pragma once
// The output amplifier as an engine unit: the voice output (read by the
// stereo sum, and a source) and its low-passed copy ("Vca Out") as sources,
// the audio, envelope and AM inputs.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/amplifier/OutputAmp.h"

namespace lumo::engine {

class AmplifierUnit final : public RecordUnit<COutputAmp, AmpMessage, COutputAmp::kMsgVoiceState, COutputAmp::kMsgSetup> {
 public:
  void startNewSound() override { unit.startNewSound(); }
  void clear() override { unit.clear(); }
  int prepare(const UnitSetup& setup) override;
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  void setVolume(int voice, float volume);
  // Two settings the amplifier keeps without sounding them.
  void setKeptParamA(int voice, float value);
  void setKeptParamB(int voice, float value, float second);
  void setSoftClip(int32_t on);
};

}  // namespace lumo::engine
