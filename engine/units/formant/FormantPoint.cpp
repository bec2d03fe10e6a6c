/*
 * Holds a point's place in the unit square and its five formant frequencies. Both coordinates are
 * clamped when stored. A change flag is set only when a stored value actually differs, and get
 * clears it.
 */
#include "engine/units/formant/FormantPoint.h"

#include <algorithm>
#include <iterator>

namespace {

// F1..F5 in Hz of the vowels A, E, I, O, U.
constexpr float kVowelFormants[5][CFormantPoint::kFormants] = {
    {800, 1150, 2900, 3900, 4950},  // A
    {376, 1200, 2100, 2900, 4000},  // E
    {270, 2140, 2950, 3900, 4950},  // I
    {450, 800, 2830, 3800, 4950},   // O
    {200, 1500, 2100, 3500, 4950},  // U
};

}  // namespace

bool CFormantPoint::get(float& x, float& y) {
  peek(x, y);
  // Returns true only on the first read after a change.
  return changed_.exchange(false, std::memory_order_relaxed);
}

void CFormantPoint::store(std::atomic<float>& coordinate, float v) {
  const float limited = limit(v);
  // The exchange returns the old value, so writing the same value again does not mark a change.
  if (coordinate.exchange(limited, std::memory_order_relaxed) != limited) markChanged();
}

void CFormantPoint::set(float x, float y) {
  store(x_, x);
  store(y_, y);
}

void CFormantPoint::setX(float x) { store(x_, x); }
void CFormantPoint::setY(float y) { store(y_, y); }

void CFormantPoint::setVowelFormants(int vowel) {
  // An out-of-range vowel index takes the formants of A (below 0) or U (above 4).
  const auto& f = kVowelFormants[std::clamp(vowel, 0, 4)];
  std::copy(std::begin(f), std::end(f), formants_);
}
