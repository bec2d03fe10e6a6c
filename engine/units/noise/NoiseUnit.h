#pragma once
// The noise generator as an engine unit: one source, read by every voice.

#include <cstdint>

#include "engine/dsp/RecordUnit.h"
#include "engine/units/noise/NoiseGenerator.h"

namespace lumo::engine {

class NoiseUnit final : public RecordUnit<CNoiseGenerator, NoiseMessage, CNoiseGenerator::kMsgVoiceState> {
 public:
  int prepare(const UnitSetup& setup) override;
  void startNewSound() override { unit.startNewSound(); }
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  SignalPort* source(int source, int voice, bool take) override;

  // White (CNoiseGenerator::kColourWhite) or pink; kept across a new set-up.
  void setColour(int32_t colour);

 private:
  int32_t colour_ = CNoiseGenerator::kColourWhite;
};

}  // namespace lumo::engine
