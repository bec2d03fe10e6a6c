/*
 * Keeps two 32-bit linear congruential states and turns each step into a float by dividing by
 * 2^31: a state of -2^31 gives -1.0, and 2^30 gives 0.5.
 */
#include "engine/core/RandomSources.h"

#include <chrono>

namespace {

int32_t clockMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<int32_t>(
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

int32_t lcgStep(int32_t state) {
  // 32-bit wrapping arithmetic, done unsigned to stay well defined.
  return static_cast<int32_t>(static_cast<uint32_t>(state) * 196314165u + 907633515u);
}

}  // namespace

void seedEngineRandom(RandomPair& pair) {
  pair.a = clockMilliseconds();
  pair.b = clockMilliseconds();
}

void nextRandomPair(RandomPair& pair, float& first, float& second) {
  constexpr double kScale = 1.0 / 2147483648.0;
  pair.a = lcgStep(pair.a);
  pair.b = lcgStep(pair.b);
  // The product is formed in double, so the full 32-bit state keeps its precision until the float
  // cast.
  first = static_cast<float>(pair.a * kScale);
  second = static_cast<float>(pair.b * kScale);
}
