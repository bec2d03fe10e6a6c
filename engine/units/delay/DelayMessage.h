#pragma once
// The engine's record for the stereo delay's settings of one side or its wet level.

#include <cstdint>

struct DelayMessage {
  float time = 1000.0f;    // ms, when not synchronised
  float syncRatio = 1.0f;  // beats (>= 0) or divisions of a beat (< 0)
  float feedback = 0.0f;   // 0..0.99
  int32_t syncOn = 0;      // 1: the time follows the tempo
  float tempo = 120.0f;    // beats per minute
  float wet = 1.0f;        // 0 dry .. 1 wet
};
