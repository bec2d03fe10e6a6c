#pragma once
// The per-note random values: a pair of linear congruential generators. (The
// engine's other random source is the logistic sequence of engine/dsp.)

#include <cstdint>

struct RandomPair {
  int32_t a = 0;
  int32_t b = 0;
};

// Seeds both states from a millisecond clock read twice.
void seedEngineRandom(RandomPair& pair);

// Advances both generators and gives their values in [-1, 1).
void nextRandomPair(RandomPair& pair, float& first, float& second);
