#pragma once
// The LFO as an engine unit: one source for every voice, rate and amount
// inputs per voice; it renders only while a route reads it.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/lfo/Lfo.h"

namespace lumo::engine {

class LfoUnit final : public RecordUnit<CLfo, LfoMessage, CLfo::kMsgVoiceState, CLfo::kMsgVoiceCount> {
 public:
  int prepare(const UnitSetup& setup) override;
  void startNewSound() override { unit.startNewSound(); }
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  // Unused, the LFO's own render zeroes its output once.
  void silenceOutputs() override { unit.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // Wave (CLfo::Wave), rate in Hz, or cycles of the tempo while synchronised.
  void setSettings(int32_t wave, float rate, int32_t syncOn, float tempo, float syncRatio);
};

}  // namespace lumo::engine
