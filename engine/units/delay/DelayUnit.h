#pragma once
// The stereo delay as an engine unit of the master bus.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/delay/StereoDelay.h"

namespace lumo::engine {

class DelayUnit final : public SwitchedEffectUnit<CStereoDelay, DelayMessage> {
 public:
  int prepare(const UnitSetup& setup) override;

  // The wet level, 0 dry .. 1 wet.
  void setWet(float wet);
  // One side's line (left or right): its time in ms, or a ratio of the
  // tempo while synchronised, and its feedback.
  enum class Side { Left, Right };
  void setSide(Side side, float timeMs, float feedback, int32_t syncOn, float tempo, float syncRatio);
};

}  // namespace lumo::engine
