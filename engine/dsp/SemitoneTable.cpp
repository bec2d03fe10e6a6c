/*
 * Computes whole-semitone frequency ratios in double and fills the float table that semitoneRatio
 * interpolates.
 */
#include "engine/dsp/SemitoneTable.h"

#include <cmath>
#include <cstdlib>

namespace lumo::engine {

double semitonePower(int k) {
  const double step = std::exp2(1.0 / 12.0);
  double result = 1.0;
  const double factor = k >= 0 ? step : 1.0 / step;
  for (int i = 0; i < std::abs(k); ++i) result *= factor;
  return result;
}

void buildSemitoneTable(float* table) {
  // Entry i is shift i - 120: entry 0 is 2^-10, entry 120 exactly 1.
  for (int i = 0; i < kSemitoneTableSize; ++i) table[i] = static_cast<float>(semitonePower(i - kSemitoneTableCentre));
}

}  // namespace lumo::engine
