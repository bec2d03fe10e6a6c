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
//
// The histories (12 kB) are the clipper's own, allocated by init, or lent:
// an engine gives them only while clipping is on (attachHistories, off the
// render thread's allocation path). Until they arrive a clipper shapes each
// sample by the same arctangent, without the oversampling filters.

#include <cstddef>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/PlainPaths.h"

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

  // Floats of one voice's histories: inputs, then the even and the odd shaped values.
  static constexpr int kVoiceHistoryFloats = 3 * kHistory;
  // Floats of the histories of all voices.
  static constexpr std::size_t kHistoryFloats = std::size_t(lumo::engine::kMaxVoices) * kVoiceHistoryFloats;

  enum class Histories { Own, Lent };

  CSoftClipper() = default;
  ~CSoftClipper() { freeBuffers(); }
  CSoftClipper(const CSoftClipper&) = delete;
  CSoftClipper& operator=(const CSoftClipper&) = delete;

  [[nodiscard]] int init(float fs, Histories histories = Histories::Own);
  // Lent histories: kHistoryFloats zeroed floats, borrowed until detached
  // (or freeBuffers / init). Ignored for a clipper with its own.
  void attachHistories(float* memory);
  void detachHistories();
  bool hasHistories() const { return history_ != nullptr; }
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
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // A chunk is filtered in the fewest groups of sixteen samples that hold it
  // (a 44-sample block in three); off, every chunk runs as four groups, as a
  // full chunk does. The samples are the same either way.
  void setFewestGroups(bool on) { fewestGroups_ = on; }
  // The interpolated values are shaped sixteen at a time by a polynomial
  // where the processor runs AVX-512 (within 3e-7 of shape(), see
  // SoftClipperShape.h); off, one by one through the table as each build
  // compiles it.
  void setWideShaping(bool on) { wideShaping_ = on; }
  // With the polynomial shaping and the fewest groups, a chunk is filtered
  // in AVX-512 registers where the processor runs x86-64-v4
  // (SoftClipperWide.h); off, by the block filters through memory. The
  // samples are the same either way.
  void setChunksInRegisters(bool on) { chunksInRegisters_ = on; }

  float sampleRate_ = 0.0f;
  bool fewestGroups_ = true;
  bool wideShaping_ = true;
  bool chunksInRegisters_ = true;
  bool lent_ = false;
  std::shared_ptr<const float[]> table_;
  const float* tableData_ = nullptr;
  // Per voice: the last inputs, then the shaped pairs split into the
  // interpolator's two phases, the newest values last.
  float* history_ = nullptr;
  lumo::engine::EngineArray<float> ownHistory_;
};
