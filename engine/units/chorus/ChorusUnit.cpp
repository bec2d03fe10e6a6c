/*
 * Keeps one ChorusMessage between calls: prepare resets it to defaults with the setup's rate,
 * block length and sine table and inits the chorus; setSettings changes its user settings and
 * sends it whole.
 */
#include "engine/units/chorus/ChorusUnit.h"

namespace lumo::engine {

int ChorusUnit::prepare(const UnitSetup& setup) {
  on = false;
  blockLength_ = setup.geometry.blockLength;
  message = ChorusMessage{};
  message.sampleRate = setup.sampleRate;
  message.blockLength = blockLength_;
  message.sineTable = setup.sineTable;
  message.sineCount = setup.sineCount;
  // Any nonzero result from init becomes 1.
  return unit.init(message) != 0 ? 1 : 0;
}

void ChorusUnit::setSettings(float depth, float rate, int32_t type, float mix) {
  message.depth = depth;
  message.rate = rate;
  message.type = type;
  message.mix = mix;
  message.delayTime = 20.0f;
  message.spreadRate = 0.02f;
  message.spreadDepth = 0.25f;
  unit.setParam(message, CChorus::kMsgSettings);
}

}  // namespace lumo::engine
