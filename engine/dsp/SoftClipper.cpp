#pragma GCC diagnostic ignored "-Wpsabi"  // vector values stay inside this file

#include "engine/dsp/SoftClipper.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/SoftClipperShape.h"
#include "engine/dsp/SoftClipperWide.h"

#include <algorithm>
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

namespace lumo::engine {
namespace {

ClipperTaps makeTaps() {
  double h[CSoftClipper::kTaps + 1] = {};
  for (int k = 0; k < CSoftClipper::kTapsPerPhase; ++k)
    h[k] = h[CSoftClipper::kTaps - 1 - k] = CSoftClipper::kHalfTaps[k];
  ClipperTaps taps{};
  for (int j = 0; j < CSoftClipper::kHistory; ++j) {
    taps.phase0[CSoftClipper::kHistory - 1 - j] = static_cast<float>(2.0 * h[2 * j + 1]);
    taps.phase1[CSoftClipper::kHistory - 1 - j] = static_cast<float>(2.0 * h[2 * j + 2]);
  }
  for (int j = 0; j < CSoftClipper::kTapsPerPhase; ++j) {
    taps.oddTaps[j] = static_cast<float>(h[2 * j]);
    taps.evenTaps[j] = static_cast<float>(h[2 * j + 1]);  // h[66] = 0
  }
  return taps;
}

}  // namespace

const ClipperTaps kClipperTaps = makeTaps();

}  // namespace lumo::engine

namespace {

constexpr int kHistory = CSoftClipper::kHistory;
constexpr int kChunk = CSoftClipper::kChunk;
constexpr int kDecimatorPairs = 33;  // h[2j] on the odd phase and h[2j + 1] on the even one, j = 0..32
constexpr float kInputLimit = 1.0e6f;  // far into saturation; keeps every float sum finite

using lumo::engine::kClipperTaps;

// Sixteen samples side by side. Vectors never pass by value between
// functions: the clones pass them in different registers than the baseline
// (and clang refuses such calls outright), so the helpers take and fill them
// by reference and are inlined into the clone that calls them (always_inline).
constexpr int kLanes = 16;
constexpr int kGroups = CSoftClipper::kChunk / kLanes;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

__attribute__((always_inline)) inline void loadLanes(const float* p, Lanes& out) { std::memcpy(&out, p, sizeof out); }

__attribute__((always_inline)) inline void storeLanes(float* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }

// The arctangent shaping of a line of values, as CSoftClipper::shape, written
// without branches so the compiler runs it over many values at once. Every
// value is finite (the inputs are held within +-kInputLimit).
__attribute__((always_inline)) inline void shapeLine(const float* u, float* out, int count, const float* table) {
  for (int n = 0; n < count; ++n) {
    double x = u[n];
    x = x < -CSoftClipper::kTableRange ? -CSoftClipper::kTableRange : x;
    x = x > CSoftClipper::kTableRange ? CSoftClipper::kTableRange : x;
    const double j = x * CSoftClipper::kTableStepsPerUnit + CSoftClipper::kTableCentre;  // 0 ..16384
    int i = static_cast<int>(j);
    i = i > CSoftClipper::kTableSize - 1 ? CSoftClipper::kTableSize - 1 : i;
    const double f = j - i;
    out[n] = static_cast<float>((1.0 - f) * table[i] + f * table[i + 1]);
  }
}

// Up to kChunk samples of one voice, in `Groups` groups of sixteen (the
// fewest that hold them). The block follows its history in one line, so each
// filter is a sum of shifted lines times one coefficient: the compiler runs
// it over many samples at once. Every sample's sums run in the same order
// whatever the number of groups, so the result does not depend on it.
template <int Groups>
__attribute__((always_inline)) inline void clipGroups(float* samples, int count, float* inputHistory,
                                                      float* evenHistory, float* oddHistory, const float* table,
                                                      bool wideShaping) {
  constexpr int kSpan = Groups * kLanes;  // samples filtered, count of them used
  alignas(64) float line[std::size_t{kHistory + kSpan + kHistory}];  // inputs, oldest first
  alignas(64) float u0[std::size_t{kSpan}], u1[std::size_t{kSpan}];
  // Zeroed first: the vector stores below fill it through memcpy, which the
  // static analysis does not follow.
  alignas(64) float y[std::size_t{kSpan}] = {};
  alignas(64) float even[std::size_t{kHistory + kSpan}], odd[std::size_t{kHistory + kSpan}];
  for (int i = 0; i < kHistory; ++i) {
    line[i] = inputHistory[i];
    even[i] = evenHistory[i];
    odd[i] = oddHistory[i];
  }
  for (int n = 0; n < count; ++n) {
    float q = samples[n];
    q = std::isfinite(q) ? q : 0.0f;
    q = q < -kInputLimit ? -kInputLimit : q;
    line[kHistory + n] = q > kInputLimit ? kInputLimit : q;
  }
  // Samples past the block are computed too and never used; they read zeros.
  for (int n = kHistory + count; n < kHistory + kSpan + kHistory; ++n) line[n] = 0.0f;
  for (int n = kHistory + count; n < kHistory + kSpan; ++n) even[n] = odd[n] = 0.0f;

  // Interpolation: sample n reads the 32 inputs before it. All groups of
  // sixteen samples at once: independent sums keep the adder busy.
  {
    Lanes a0[std::size_t{Groups}] = {}, a1[std::size_t{Groups}] = {};
    for (int i = 0; i < kHistory; ++i) {
      for (int g = 0; g < Groups; ++g) {
        Lanes x;
        loadLanes(line + g * kLanes + i, x);
        a0[g] += kClipperTaps.phase0[i] * x;
        a1[g] += kClipperTaps.phase1[i] * x;
      }
    }
    for (int g = 0; g < Groups; ++g) {
      storeLanes(u0 + g * kLanes, a0[g]);
      storeLanes(u1 + g * kLanes, a1[g]);
    }
  }
  if (wideShaping) {
    lumo::engine::shapeLineWide(u0, even + kHistory, count);
    lumo::engine::shapeLineWide(u1, odd + kHistory, count);
  } else {
    shapeLine(u0, even + kHistory, count, table);
    shapeLine(u1, odd + kHistory, count, table);
  }

  // Decimation: sample n sums the 66 shaped values up to its own pair.
  {
    Lanes odds[std::size_t{Groups}] = {}, evens[std::size_t{Groups}] = {}, x;
    for (int j = 0; j < kDecimatorPairs; ++j) {
      for (int g = 0; g < Groups; ++g) {
        loadLanes(odd + kHistory - j + g * kLanes, x);
        odds[g] += kClipperTaps.oddTaps[j] * x;
        loadLanes(even + kHistory - j + g * kLanes, x);
        evens[g] += kClipperTaps.evenTaps[j] * x;
      }
    }
    for (int g = 0; g < Groups; ++g) {
      const Lanes sum = odds[g] + evens[g];
      storeLanes(y + g * kLanes, sum);
    }
  }
  for (int n = 0; n < count; ++n) samples[n] = y[n];

  for (int i = 0; i < kHistory; ++i) {
    inputHistory[i] = line[count + i];
    evenHistory[i] = even[count + i];
    oddHistory[i] = odd[count + i];
  }
}

// Clones for AVX-512, for AVX2 and for the baseline; the loader picks one.
// `groups` (1..kGroups) may exceed what `count` needs: the plain path filters
// every chunk as four groups.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void clipChunk(float* samples, int count, int groups, float* inputHistory, float* evenHistory, float* oddHistory,
               const float* table, bool wideShaping) {
  switch (groups) {
    case 1: clipGroups<1>(samples, count, inputHistory, evenHistory, oddHistory, table, wideShaping); break;
    case 2: clipGroups<2>(samples, count, inputHistory, evenHistory, oddHistory, table, wideShaping); break;
    case 3: clipGroups<3>(samples, count, inputHistory, evenHistory, oddHistory, table, wideShaping); break;
    default: clipGroups<kGroups>(samples, count, inputHistory, evenHistory, oddHistory, table, wideShaping); break;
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
  auto data = lumo::engine::allocateArray<float>(CSoftClipper::kTableSize + 1);
  if (!data) return nullptr;
  for (int i = 0; i <= CSoftClipper::kTableSize; ++i)
    data[static_cast<std::size_t>(i)] = static_cast<float>(std::atan((i - CSoftClipper::kTableCentre) * 20.0 / CSoftClipper::kTableSize));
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

int CSoftClipper::init(float fs, Histories histories) {
  freeBuffers();
  sampleRate_ = fs;
  lent_ = histories == Histories::Lent;
  if (!lent_) {
    ownHistory_ = lumo::engine::allocateArray<float>(kHistoryFloats);
    history_ = ownHistory_.get();
  }
  table_ = acquireTable();
  if ((!lent_ && !history_) || !table_) {
    freeBuffers();
    return 1;
  }
  tableData_ = table_.get();
  return 0;
}

void CSoftClipper::attachHistories(float* memory) {
  if (lent_) history_ = memory;
}

void CSoftClipper::detachHistories() {
  if (lent_) history_ = nullptr;
}

void CSoftClipper::resetVoice(int voice) {
  if (!history_ || voice < 0 || voice >= kMaxVoices) return;
  std::fill_n(history_ + std::size_t(voice) * kVoiceHistoryFloats, kVoiceHistoryFloats, 0.0f);
}

void CSoftClipper::process(float* samples, int count, int voice) {
  if (!tableData_ || voice < 0 || voice >= kMaxVoices || count <= 0) return;
  if (!history_) {
    // Lent histories not here yet: the arctangent alone, sample by sample.
    for (int n = 0; n < count; ++n) samples[n] = shape(tableData_, std::isfinite(samples[n]) ? samples[n] : 0.0f);
    return;
  }
  float* h = history_ + std::size_t(voice) * kVoiceHistoryFloats;
  const bool wideShaping = wideShaping_ && lumo::engine::wideShapingAvailable();
  if (wideShaping && fewestGroups_ && chunksInRegisters_ && lumo::engine::registerClippingAvailable()) {
    for (int first = 0; first < count; first += kChunk)
      lumo::engine::clipChunkInRegisters(samples + first, std::min(kChunk, count - first), h, h + kHistory,
                                         h + 2 * kHistory);
    return;
  }
  for (int first = 0; first < count; first += kChunk) {
    const int length = std::min(kChunk, count - first);
    const int groups = fewestGroups_ ? (length + kLanes - 1) / kLanes : kGroups;
    clipChunk(samples + first, length, groups, h, h + kHistory, h + 2 * kHistory, tableData_, wideShaping);
  }
}

void CSoftClipper::freeBuffers() {
  history_ = nullptr;
  ownHistory_.reset();
  tableData_ = nullptr;
  table_.reset();
}
