#include "engine/units/delay/DelayUnit.h"

namespace lumo::engine {

int DelayUnit::prepare(const UnitSetup& setup) {
  on = false;
  blockLength_ = setup.geometry.blockLength;
  message = DelayMessage{};
  return unit.init(static_cast<int32_t>(setup.sampleRate), blockLength_) != 0 ? 1 : 0;
}

}  // namespace lumo::engine
