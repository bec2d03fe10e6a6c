#pragma once
// The stereo delay as an engine unit of the master bus: rendered in place
// while switched on, emptied by all notes off.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/delay/StereoDelay.h"

namespace lumo::engine {

class DelayUnit final : public EngineUnit {
 public:
  CStereoDelay delay;
  DelayMessage message;  // the record every message to the delay goes through
  // Switched on (the engine's message switches it and starts or empties the lines).
  bool on = false;

  int prepare(const UnitSetup& setup) override;
  void release() override { delay.freeBuffers(); }
  void setSampleRate(float sampleRate) override { delay.setSampleRate(sampleRate); }
  void renderMasterBus(float* left, float* right, const UnitBlock&) override {
    if (on) delay.render(left, right, left, right, blockLength_);
  }
  void clear() override { delay.clear(); }

 private:
  int blockLength_ = kBlockLength;
};

}  // namespace lumo::engine
