#pragma once
// Saturator for up to 32 voices: the signal is interpolated to twice the rate
// with a 66-tap FIR, shaped by an arctangent read from a table, and decimated
// by the same FIR. Each voice has its own input and output rings; both are
// mirrored (every sample is written twice, 256 apart) so each FIR reads one
// contiguous window.
//
// The arctangent table is shared by every clipper of the process: the first
// clipper to initialise builds it and it is freed when the last one holding it
// releases its buffers or is destroyed. Building and freeing happen in
// init / freeBuffers / the destructor, never while processing.

#include <memory>

#include "engine/dsp/SignalPort.h"

class CSoftClipper {
 public:
  static constexpr int kTaps = 66;
  static constexpr int kOversampling = 2;
  static constexpr int kTapsPerPhase = 33;
  static constexpr int kRingLength = 512;
  static constexpr int kRingMirror = 256;
  // table[i] = atan((i - 8192) * 20 / 16384): arguments from -10 to 9.99878,
  // plus one guard entry atan(10) so interpolation just below 10 stays inside.
  static constexpr int kTableSize = 16384;
  static constexpr int kTableCentre = 8192;
  static constexpr double kTableStepsPerUnit = 819.2;
  static constexpr double kTableRange = 10.0;

  // The 33 distinct FIR taps h[0..32]; h[65 - k] = h[k].
  static const double kHalfTaps[kTapsPerPhase];

  CSoftClipper() = default;
  ~CSoftClipper() { freeBuffers(); }
  CSoftClipper(const CSoftClipper&) = delete;
  CSoftClipper& operator=(const CSoftClipper&) = delete;

  [[nodiscard]] int init(float fs);
  void resetVoice(int voice);
  // Replaces each of `count` samples of `voice` by its clipped value.
  void process(float* samples, int count, int voice);
  void freeBuffers();

  // Arctangent shaping of one interpolated value through the table.
  static float shape(const float* table, double u) {
    // From +10 on the guard entry atan(10) holds, mirroring atan(-10) below -10.
    if (u >= kTableRange) return table[kTableSize];
    if (!(u >= -kTableRange)) return table[0];
    const double j = u * kTableStepsPerUnit + kTableCentre;
    int i = static_cast<int>(j);
    if (i > kTableSize - 1) i = kTableSize - 1;  // j can round up to 16384 just below 10
    const double f = j - i;
    return static_cast<float>((1.0 - f) * table[i] + f * table[i + 1]);
  }

  // The shared table, while some clipper holds it (for tests and diagnostics).
  static bool sharedTableExists();
  const float* table() const { return tableData_; }

 private:
  struct VoiceRings {
    int inputUpper = kRingMirror;
    int inputLower = 0;
    int outputUpper = kRingMirror;
    int outputLower = 0;
  };

  float* inputRing(int voice) const { return rings_.get() + voice * 2 * kRingLength; }
  float* outputRing(int voice) const { return inputRing(voice) + kRingLength; }

  float sampleRate_ = 0.0f;
  std::shared_ptr<const float[]> table_;
  const float* tableData_ = nullptr;
  std::unique_ptr<float[]> rings_;  // per voice: input ring, output ring
  VoiceRings positions_[lumo::engine::kMaxVoices];
};
