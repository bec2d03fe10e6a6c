#pragma once
// The vocal filter as an engine unit of the master bus: the cursor's X and
// Y inputs per voice; it leaves the bus untouched while off.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/formant/FormantFilter.h"

namespace lumo::engine {

class FormantUnit final : public EngineUnit {
 public:
  CFormantFilter unit;

  int prepare(const UnitSetup& setup) override;
  void setSampleRate(float sampleRate) override { unit.setSampleRate(sampleRate); }
  void renderMasterBus(float* left, float* right, const UnitBlock& block) override;
  void startNewSound() override { unit.startNewSound(); }
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  int blockLength_ = kBlockLength;
};

}  // namespace lumo::engine
