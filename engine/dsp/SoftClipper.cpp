#pragma GCC diagnostic ignored "-Wpsabi"  // vector values stay inside this file

#include "engine/dsp/SoftClipper.h"
#include "engine/dsp/Allocation.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

using lumo::engine::kMaxVoices;

const double CSoftClipper::kHalfTaps[kTapsPerPhase] = {
    -0.0004043858415, -0.0007262309612, 0.00004836621158, 0.001858223335, 0.002476122218,
    0.000295580321,   -0.002176389866,  -0.000864607523,  0.002994275748, 0.002987246616,
    -0.002420045091,  -0.005131206701,  0.0008269661988,  0.007280815248, 0.002378582782,
    -0.00844812024,   -0.007011330492,  0.007809810779,   0.01268216544,  -0.004406066408,
    -0.01847361396,   -0.002555841665,  0.02305060294,    0.01373148769,  -0.02458464489,
    -0.02980171106,   0.02047491462,    0.05239467454,    -0.005726141199, -0.0882307071,
    -0.03746370618,   0.1858317454,     0.4044648954};

namespace {

constexpr int kPhaseTaps = 32;      // taps per phase of the interpolator
constexpr int kDecimatorTaps = 72;  // 66 taps padded to a multiple of eight

using Quad = double __attribute__((vector_size(4 * sizeof(double))));
using QuadF = float __attribute__((vector_size(4 * sizeof(float))));

// Coefficients laid out in the order of the ring windows (oldest sample first).
struct ClipperTaps {
  alignas(32) double phase0[kPhaseTaps];  // 2 h[2j + 1] for the input q[n - 1 - j]
  alignas(32) double phase1[kPhaseTaps];  // 2 h[2j + 2]
  alignas(32) double decimator[kDecimatorTaps];  // h[k] for w[newest - k]; six leading zeros
};

ClipperTaps makeTaps() {
  double h[CSoftClipper::kTaps];
  for (int k = 0; k < CSoftClipper::kTapsPerPhase; ++k)
    h[k] = h[CSoftClipper::kTaps - 1 - k] = CSoftClipper::kHalfTaps[k];
  ClipperTaps taps{};
  for (int j = 0; j < kPhaseTaps; ++j) {
    taps.phase0[kPhaseTaps - 1 - j] = 2.0 * h[2 * j + 1];
    taps.phase1[kPhaseTaps - 1 - j] = 2.0 * h[2 * j + 2];
  }
  for (int k = 0; k < CSoftClipper::kTaps; ++k) taps.decimator[kDecimatorTaps - 1 - k] = h[k];
  return taps;
}

const ClipperTaps kClipperTaps = makeTaps();

// Every helper that takes or returns a vector is inlined into the clone that
// calls it, in every build type (always_inline): the clones pass vectors in
// wider registers than the baseline, so a helper compiled once for the
// baseline and called from an AVX clone would read its arguments from the
// wrong place.

__attribute__((always_inline)) inline Quad loadQuad(const float* p) {
  QuadF f;
  std::memcpy(&f, p, sizeof f);
  return __builtin_convertvector(f, Quad);
}

__attribute__((always_inline)) inline Quad loadQuad(const double* p) {
  Quad d;
  std::memcpy(&d, p, sizeof d);
  return d;
}

__attribute__((always_inline)) inline double sum(Quad q) { return (q[0] + q[1]) + (q[2] + q[3]); }

// Sums in double precision over float samples; n is a multiple of 8. Two
// accumulators halve the chain of dependent additions.
__attribute__((always_inline)) inline double dot(const float* x, const double* c, int n) {
  Quad even = {}, odd = {};
  for (int i = 0; i < n; i += 8) {
    even += loadQuad(x + i) * loadQuad(c + i);
    odd += loadQuad(x + i + 4) * loadQuad(c + i + 4);
  }
  return sum(even + odd);
}

inline void writeMirrored(float* ring, int& upper, int& lower, float value) {
  ring[upper++] = value;
  ring[lower++] = value;
  if (upper == CSoftClipper::kRingLength) {
    upper = CSoftClipper::kRingMirror;
    lower = 0;
  }
}

// Clones for AVX-512, for AVX2 with FMA and for the baseline; the loader picks one.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void clipSamples(float* samples, int count, float* inRing, int& inUpper, int& inLower, float* outRing,
                 int& outUpper, int& outLower, const float* table) {
  for (int n = 0; n < count; ++n) {
    // The newest input enters the interpolation from the next sample on.
    const float* past = inRing + inUpper - kPhaseTaps;
    double u0 = 0.0, u1 = 0.0;
    {
      Quad a0 = {}, a1 = {}, b0 = {}, b1 = {};
      for (int i = 0; i < kPhaseTaps; i += 8) {
        const Quad x = loadQuad(past + i);
        const Quad y = loadQuad(past + i + 4);
        a0 += x * loadQuad(kClipperTaps.phase0 + i);
        a1 += x * loadQuad(kClipperTaps.phase1 + i);
        b0 += y * loadQuad(kClipperTaps.phase0 + i + 4);
        b1 += y * loadQuad(kClipperTaps.phase1 + i + 4);
      }
      u0 = sum(a0 + b0);
      u1 = sum(a1 + b1);
    }
    const float q = samples[n];
    writeMirrored(inRing, inUpper, inLower, std::isfinite(q) ? q : 0.0f);

    writeMirrored(outRing, outUpper, outLower, CSoftClipper::shape(table, u0));
    writeMirrored(outRing, outUpper, outLower, CSoftClipper::shape(table, u1));
    samples[n] = static_cast<float>(dot(outRing + outUpper - kDecimatorTaps, kClipperTaps.decimator, kDecimatorTaps));
  }
}

// The process-wide table: built by the first clipper that asks, freed with
// the last reference.
std::mutex tableMutex;
std::weak_ptr<const float[]> sharedTable;

std::shared_ptr<const float[]> acquireTable() {
  std::lock_guard<std::mutex> lock(tableMutex);
  std::shared_ptr<const float[]> table = sharedTable.lock();
  if (table) return table;
  std::unique_ptr<float[]> data = lumo::engine::allocateArray<float>(CSoftClipper::kTableSize + 1);
  if (!data) return nullptr;
  for (int i = 0; i <= CSoftClipper::kTableSize; ++i)
    data[i] = static_cast<float>(std::atan((i - CSoftClipper::kTableCentre) * 20.0 / CSoftClipper::kTableSize));
  // The shared pointer's bookkeeping is the one allocation that reports
  // failure by exception; it becomes a null table like any other.
  try {
    table = std::shared_ptr<const float[]>(std::move(data));
  } catch (const std::bad_alloc&) {
    return nullptr;  // data still owns the table and frees it
  }
  sharedTable = table;
  return table;
}

}  // namespace

bool CSoftClipper::sharedTableExists() {
  std::lock_guard<std::mutex> lock(tableMutex);
  return !sharedTable.expired();
}

int CSoftClipper::init(float fs) {
  freeBuffers();
  sampleRate_ = fs;
  rings_ = lumo::engine::allocateArray<float>(static_cast<size_t>(kMaxVoices) * 2 * kRingLength);
  table_ = acquireTable();
  if (!rings_ || !table_) {
    freeBuffers();
    return 1;
  }
  tableData_ = table_.get();
  for (VoiceRings& p : positions_) p = VoiceRings{};
  return 0;
}

void CSoftClipper::resetVoice(int voice) {
  if (!rings_ || voice < 0 || voice >= kMaxVoices) return;
  std::memset(inputRing(voice), 0, sizeof(float) * 2 * kRingLength);
}

void CSoftClipper::process(float* samples, int count, int voice) {
  if (!rings_ || voice < 0 || voice >= kMaxVoices || count <= 0) return;
  VoiceRings& p = positions_[voice];
  clipSamples(samples, count, inputRing(voice), p.inputUpper, p.inputLower, outputRing(voice), p.outputUpper,
              p.outputLower, tableData_);
}

void CSoftClipper::freeBuffers() {
  rings_.reset();
  tableData_ = nullptr;
  table_.reset();
}
