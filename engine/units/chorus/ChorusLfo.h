#pragma once
// One of the chorus's slow sine oscillators. next() steps it and returns the
// sine; shape(depth) turns the last value into a delay factor 4^(depth x value)
// read from an exponential table, between 0.25 and 4 at full depth.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"

namespace lumo::engine {
struct PlainPaths;
}  // namespace lumo::engine

class CChorusLfo {
 public:
  static constexpr int kTableSize = 8192;       // sine entries per period
  static constexpr int kExponentTop = 8190;     // highest exponential index shape() reads from
  static constexpr int kExponentHalf = 4095;    // index of 4^0
  static constexpr float kMinRate = 0.000001f;  // Hz
  static constexpr float kMaxRate = 100.0f;     // Hz; far above any chorus sweep, far below a step per sample

  // `sineTable`: kTableSize + 1 entries (the last repeats the first); null
  // builds an own one. 0, or 1 when that table cannot be allocated.
  [[nodiscard]] int init(const float* sineTable, float sampleRate, int32_t samplesPerCall);
  void setSampleRate(float sampleRate);
  // Rate in Hz, held to kMinRate..kMaxRate (not a number gives kMinRate).
  void setRate(float hz);
  float rate() const { return rate_; }
  double phase() const { return phase_; }

  float next();
  // The next `count` values of next(), bit for bit, into values.
  void nextBlock(float* values, int count);
  // The same for up to kMostAtOnce oscillators at once (their phases, each a
  // serial chain, advance side by side): values[k] for lfos[k].
  static constexpr int kMostAtOnce = 4;
  static void nextBlocks(CChorusLfo* const* lfos, float* const* values, int lfoCount, int count);
  float shape(float depth) const { return shapeOf(last_, depth); }
  // The delay factor of a sine value `value` at depth `depth`.
  float shapeOf(float value, float depth) const {
    float q = depth * value * float(kExponentHalf) + float(kExponentHalf);
    q = q > 0.0f ? std::min(q, float(kExponentTop)) : 0.0f;  // also for a depth out of range
    const int n = std::min(static_cast<int>(q), kExponentTop);
    const float f = q - float(n);
    return (1.0f - f) * exponent_[n] + f * exponent_[n + 1];
  }

  // shapeOf for `count` values at one depth, bit for bit.
  void shapesOf(const float* values, float depth, float* out, int count) const;

  void freeTables();

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // Blocks of values and shapes take sixteen at a time where the processor
  // has AVX-512; false keeps them to four at a time (for the tests that
  // compare the two).
  static void allowWidestReads(bool allowed);

  static constexpr int kPhaseRun = 64;  // phases nextBlock keeps at once
  // nextBlocks one step at a time (the oscillators side by side).
  static void nextBlocksStepped(CChorusLfo* const* lfos, float* const* values, int lfoCount, int count);
  const float* sine_ = nullptr;
  lumo::engine::EngineArray<float> ownSine_;
  const float* exponent_ = nullptr;  // shared by every oscillator, built once
  float sampleRate_ = 44100.0f;
  int32_t samplesPerCall_ = 1;
  double timeStep_ = 1.0 / 44100.0;  // seconds per call
  double phase_ = 0.0;              // in table entries, 0 <= phase < kTableSize
  float rate_ = 0.1f;
  float last_ = 0.0f;
};
