#pragma once
// The chorus as an engine unit of the master bus.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/chorus/Chorus.h"

namespace lumo::engine {

class ChorusUnit final : public SwitchedEffectUnit<CChorus, ChorusMessage> {
 public:
  int prepare(const UnitSetup& setup) override;
};

}  // namespace lumo::engine
