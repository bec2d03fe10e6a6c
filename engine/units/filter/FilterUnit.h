#pragma once
// The ladder filter as an engine unit: one source (the filtered voice), the
// modulation mix, contour, cutoff, emphasis and audio inputs, and each
// voice's cutoff and emphasis for the block.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/filter/LadderFilter.h"

namespace lumo::engine {

class FilterUnit final : public EngineUnit {
 public:
  CLadderFilter filter;
  FilterMessage message;  // the record every message to the filter goes through

  int prepare(const UnitSetup& setup) override;
  void release() override { filter.freeBuffers(); }
  void setSampleRate(float sampleRate) override { filter.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override;
  void setVoiceCount(int count) override;
  void setFreeRunning(bool freeRunning) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void render(const UnitBlock&) override { filter.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;
};

}  // namespace lumo::engine
