#pragma once
// Saturator for up to 32 voices: the signal is interpolated to twice the rate
// with a 66-tap FIR, shaped by an arctangent read from a table, and decimated
// by the same FIR. A block is filtered whole: each voice keeps only the last
// 32 inputs and the last 32 pairs of shaped values, in front of which the
// block is laid out so the filters run over many samples at once, in float.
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
  static constexpr int kHistory = 32;  // inputs the interpolator reads; pairs of shaped values the decimator reads
  static constexpr int kChunk = 64;    // samples filtered at once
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

  // A chunk is filtered in the fewest groups of sixteen samples that hold it
  // (a 44-sample block in three); off, every chunk runs as four groups, as a
  // full chunk does. The samples are the same either way.
  void setFewestGroups(bool on) { fewestGroups_ = on; }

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
  // The newest values last; the shaped pairs split into the interpolator's
  // two phases.
  struct VoiceHistory {
    float input[kHistory];
    float even[kHistory];
    float odd[kHistory];
  };

  float sampleRate_ = 0.0f;
  bool fewestGroups_ = true;
  std::shared_ptr<const float[]> table_;
  const float* tableData_ = nullptr;
  std::unique_ptr<VoiceHistory[]> history_;  // one per voice
};
