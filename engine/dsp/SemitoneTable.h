#pragma once
// The semitone table: frequency ratios 2^(n/12) for whole shifts n of
// -120..+120 semitones, and the ratio of any shift read from it. The engine
// builds one table at init and hands it to the units; a unit made on its own
// builds the same table.

#include <cmath>

namespace lumo::engine {

constexpr int kSemitoneTableSize = 241;  // 2^((i - 120)/12), i = 0..240
constexpr int kSemitoneTableCentre = 120;

// 2^(k/12) in double, by repeated multiplication of the semitone ratio: the
// one definition every semitone table of the engine is built from.
double semitonePower(int k);

// Fills kSemitoneTableSize entries.
void buildSemitoneTable(float* table);

// The ratio of a shift in semitones: linear between the entries of the whole
// semitones below and above it. From +120 on it is the last entry, below
// -120 the first, and a shift that is not a number gives the centre (1).
// Inline: the filter and the oscillators read it every sample.
inline float semitoneRatio(const float* table, float semitones) {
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
