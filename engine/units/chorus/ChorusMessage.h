#pragma once
// The engine's record for the chorus's init and settings.

#include <cstdint>

// How many taps each of the chorus's two lines reads.
enum ChorusType : int32_t {
  kChorusOneTap = 0,
  kChorusTwoTaps = 1,
  kChorusThreeTaps = 2,
};

struct ChorusMessage {
  float sampleRate = 44100.0f;
  int32_t blockLength = 44;
  int32_t type = kChorusOneTap;  // a ChorusType; other values are held to the nearest
  float rate = 0.1f;            // Hz of the first tap's oscillator
  float depth = 0.5f;           // 0..1: taps swing between base / 4^depth and base x 4^depth
  float spreadRate = 0.02f;     // Hz of the oscillator that shifts left and right apart
  float spreadDepth = 0.25f;
  float delayTime = 20.0f;      // base delay, ms
  float mix = 0.5f;             // 0 dry .. 1 wet
  int32_t sineCount = 0;
  const float* sineTable = nullptr;  // sineCount + 1 entries; null: the chorus builds its own
};
