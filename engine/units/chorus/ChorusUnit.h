#pragma once
// The chorus as an engine unit of the master bus: rendered in place while
// switched on, emptied by all notes off.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/chorus/Chorus.h"

namespace lumo::engine {

class ChorusUnit final : public EngineUnit {
 public:
  CChorus chorus;
  ChorusMessage message;  // the record every message to the chorus goes through
  // Switched on (the engine's message switches it and starts or empties the lines).
  bool on = false;

  int prepare(const UnitSetup& setup) override;
  void release() override { chorus.freeBuffers(); }
  void setSampleRate(float sampleRate) override { chorus.setSampleRate(sampleRate); }
  void renderMasterBus(float* left, float* right, const UnitBlock&) override {
    if (on) chorus.render(left, right, left, right, blockLength_);
  }
  void clear() override { chorus.clear(); }

 private:
  int blockLength_ = kBlockLength;
};

}  // namespace lumo::engine
