#include "soundmap/MorphEngine.h"

#include <cmath>
#include <limits>

namespace lumo::soundmap {
namespace {

// The weighted mean taken to the nearest whole number, halves upwards; a
// value beyond the 32-bit integer range is left as it is.
float roundStepped(float value) {
  constexpr float kLimit = float(std::numeric_limits<int32_t>::max());
  if (!(std::fabs(value) < kLimit)) return value;
  return std::floor(value + 0.5f);
}

}  // namespace

bool CMorphEngine::blendPresets(ProgramRecord& out, const ProgramRecord* const records[], const float weights[],
                                int count) const {
  if (support_ == nullptr || count <= 0) return false;
  float weight[kMorphSlots] = {};
  float sum = 0.0f;
  for (int i = 0; i < count && i < kMorphSlots; ++i) {
    weight[i] = records[i] != nullptr && weights[i] > 0.0f ? weights[i] : 0.0f;
    sum += weight[i];
  }
  // Without a positive weight every mean would divide by zero.
  if (!(sum > 0.0f)) return false;

  for (int p = support_->getNextParameterIndex(-1); p != -1; p = support_->getNextParameterIndex(p)) {
    const int kind = support_->getParameterMorphKind(p);
    float value = 0.0f;
    if (kind == kMorphContinuous || kind == kMorphStepped) {
      float total = 0.0f;
      for (int i = 0; i < kMorphSlots; ++i)
        if (weight[i] > 0.0f) total += support_->getParameterValue(p, *records[i]) * weight[i];
      value = total / sum;
      if (kind == kMorphStepped) value = roundStepped(value);
    } else if (kind == kMorphSwitch) {
      // The heaviest slot wins; on equal weights the lower slot.
      float best = 0.0f;
      for (int i = 0; i < kMorphSlots; ++i) {
        if (weight[i] > best) {
          best = weight[i];
          value = support_->getParameterValue(p, *records[i]);
        }
      }
    }
    support_->setParameterValue(p, &out, value);
  }
  return true;
}

}  // namespace lumo::soundmap
