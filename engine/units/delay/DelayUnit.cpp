/*
 * Relays panel settings into one shared DelayMessage and hands it to the delay's setParam. The id
 * chosen there decides which fields are read, so setWet and setSide can share the record.
 */
#include "engine/units/delay/DelayUnit.h"

namespace lumo::engine {

int DelayUnit::prepare(const UnitSetup& setup) {
  on = false;
  blockLength_ = setup.geometry.blockLength;
  message = DelayMessage{};
  // prepare returns 1 only when the delay's init reports a failure.
  return unit.init(static_cast<int32_t>(setup.sampleRate), blockLength_) != 0 ? 1 : 0;
}

void DelayUnit::setWet(float wet) {
  message.wet = wet;
  unit.setParam(message, CStereoDelay::kMsgWet);
}

void DelayUnit::setSide(Side side, float timeMs, float feedback, int32_t syncOn, float tempo, float syncRatio) {
  message.syncOn = syncOn;
  message.tempo = tempo;
  message.syncRatio = syncRatio;
  message.time = timeMs;
  message.feedback = feedback;
  unit.setParam(message, side == Side::Left ? CStereoDelay::kMsgLeft : CStereoDelay::kMsgRight);
}

}  // namespace lumo::engine
