#pragma once
// The ladder filter as an engine unit: one source (the filtered voice), the
// modulation mix, contour, cutoff, emphasis and audio inputs, and each
// voice's cutoff and emphasis for the block.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/filter/LadderFilter.h"

namespace lumo::engine {

class FilterUnit final
    : public RecordUnit<CLadderFilter, FilterMessage, CLadderFilter::kMsgVoiceState, CLadderFilter::kMsgVoiceCount> {
 public:
  int prepare(const UnitSetup& setup) override;
  void clear() override { unit.clear(); }
  void startNewSound() override { unit.startNewSound(); }
  void settleVoices(uint32_t voices) override { unit.settleVoices(voices); }
  void setFreeRunning(bool freeRunning) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // The filter envelope's depth on the cutoff (the filter clamps the voice).
  void setContourAmount(int voice, float amount);
  // The modulation wheel's depth on the cutoff.
  void setWheelDepth(int voice, float depth);
  void setDrift(float rate, float amount);
};

}  // namespace lumo::engine
