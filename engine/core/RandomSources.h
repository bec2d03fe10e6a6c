#pragma once
// The engine's two deterministic random sources: the pair of linear
// congruential generators that draws the per-note random values, and the
// shared logistic sequence used for random voice choice, drift and detune.

#include <cstdint>

struct RandomPair {
  int32_t a = 0;
  int32_t b = 0;
};

// Seeds both states from a millisecond clock read twice.
void seedEngineRandom(RandomPair& pair);

// Advances both generators and gives their values in [-1, 1).
void nextRandomPair(RandomPair& pair, float& first, float& second);

// x <- 4 r x (1 - x) with r = 0.9999999, kept away from the fixed points 0 and 1.
class LogisticSequence {
 public:
  void reset() { x_ = 0.1; }
  double step();
  double value() const { return x_; }

 private:
  double x_ = 0.1;
};
