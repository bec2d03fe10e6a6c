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
  return unit.init(message) != 0 ? 1 : 0;
}

}  // namespace lumo::engine
