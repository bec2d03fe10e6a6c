#pragma once
// The chorus as an engine unit of the master bus.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/chorus/Chorus.h"

namespace lumo::engine {

class ChorusUnit final : public SwitchedEffectUnit<CChorus, ChorusMessage> {
 public:
  int prepare(const UnitSetup& setup) override;

  // The panel's settings: depth 0..1, rate in Hz, a ChorusType, dry/wet mix
  // 0..1; the base delay and the spread between left and right are fixed.
  void setSettings(float depth, float rate, int32_t type, float mix);
};

}  // namespace lumo::engine
