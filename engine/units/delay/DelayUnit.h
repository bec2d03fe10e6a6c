#pragma once
// The stereo delay as an engine unit of the master bus.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/delay/StereoDelay.h"

namespace lumo::engine {

class DelayUnit final : public SwitchedEffectUnit<CStereoDelay, DelayMessage> {
 public:
  int prepare(const UnitSetup& setup) override;
};

}  // namespace lumo::engine
