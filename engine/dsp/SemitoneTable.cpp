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
  for (int i = 0; i < kSemitoneTableSize; ++i) table[i] = static_cast<float>(semitonePower(i - kSemitoneTableCentre));
}

float semitoneRatio(const float* table, float semitones) {
  // From +120 on the last entry holds: at exactly +120 the interpolation
  // would otherwise read the entry after the last one.
  if (semitones >= static_cast<float>(kSemitoneTableCentre)) return table[kSemitoneTableSize - 1];
  if (semitones < -static_cast<float>(kSemitoneTableCentre)) return table[0];
  if (std::isnan(semitones)) return table[kSemitoneTableCentre];
  int whole = static_cast<int>(semitones);  // floor, without a library call
  if (static_cast<float>(whole) > semitones) --whole;
  const float f = semitones - static_cast<float>(whole);
  const int index = whole + kSemitoneTableCentre;
  return (1.0f - f) * table[index] + f * table[index + 1];
}

}  // namespace lumo::engine
