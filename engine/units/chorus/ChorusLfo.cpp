// GCC 12 takes the pass-through values the AVX-512 intrinsics leave
// undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/units/chorus/ChorusLfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/DelayLineWidest.h"
#include "engine/dsp/MathConstants.h"

namespace {

// E[i] = 4^((2i - 8190) / 8190): 0.25 at 0, 1 at 4095, 4 at 8190.
const float* exponentTable() {
  static const std::array<float, CChorusLfo::kTableSize> table = [] {
    std::array<float, CChorusLfo::kTableSize> e{};
    for (int i = 0; i < CChorusLfo::kTableSize; ++i)
      e[std::size_t(i)] = static_cast<float>(
          std::pow(4.0, double(2 * i - CChorusLfo::kExponentTop) / double(CChorusLfo::kExponentTop)));
    return e;
  }();
  return table.data();
}

// table[n] and table[n + 1] for four indices n, the two of each in one load.
__attribute__((target("avx2"), always_inline)) inline void neighbours(const float* table, __m128i n, __m128& below,
                                                                      __m128& above) {
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), n);
  const auto pair = [table](int32_t a, int32_t b) __attribute__((always_inline)) {
    const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + a));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + b));
  };
  const __m128 pair01 = pair(at[0], at[1]);
  const __m128 pair23 = pair(at[2], at[3]);
  below = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(2, 0, 2, 0));
  above = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(3, 1, 3, 1));
}

// Table values at phases, as next() reads them: the interpolated sine in
// float, without fused multiply-adds.
void readTableNarrow(const float* sine, const double* phases, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<int>(phases[i]);
    const auto f = static_cast<float>(phases[i] - double(n));
    values[i] = sine[n] + f * (sine[n + 1] - sine[n]);
  }
}

// CChorusLfo::shapeOf four values at a time, the same float arithmetic in
// the same order; returns the values done (whole fours).
__attribute__((target("avx2"))) int shapesWide(const float* exponent, const float* values, float depth, float* out,
                                                int count) {
  const __m128 scaledDepth = _mm_set1_ps(depth);
  const __m128 half = _mm_set1_ps(float(CChorusLfo::kExponentHalf));
  const __m128 top = _mm_set1_ps(float(CChorusLfo::kExponentTop));
  const __m128 zero = _mm_setzero_ps();
  const __m128 unit = _mm_set1_ps(1.0f);
  const __m128i topIndex = _mm_set1_epi32(CChorusLfo::kExponentTop);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128 q = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(scaledDepth, _mm_loadu_ps(values + i)), half), half);
    // q > 0 ? min(q, top) : 0, a number or not.
    q = _mm_and_ps(_mm_cmpgt_ps(q, zero), _mm_min_ps(q, top));
    const __m128i n = _mm_min_epi32(_mm_cvttps_epi32(q), topIndex);
    const __m128 f = _mm_sub_ps(q, _mm_cvtepi32_ps(n));
    __m128 below, above;
    neighbours(exponent, n, below, above);
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(unit, f), below), _mm_mul_ps(f, above)));
  }
  return i;
}

// table[n] and table[n + 1] of sixteen indices n (lanes outside `lanes`
// neither read nor used): from the 32 entries at `from` when every lane's
// pair lies there (two loads and a permute of the two vectors), else by a
// gather.
// Unoptimised builds expand the gather intrinsic as a macro that passes its
// mask as a signed value, which -Wsign-conversion reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
__attribute__((target("arch=x86-64-v4"), always_inline)) inline void sixteenNeighbours(const float* table, __m512i n,
                                                                                      int from, __mmask16 lanes,
                                                                                      __m512& below, __m512& above) {
  const __m512i oneUp = _mm512_set1_epi32(1);
  const __m512i k = _mm512_sub_epi32(n, _mm512_set1_epi32(from));
  if (_mm512_mask_cmpgt_epu32_mask(lanes, k, _mm512_set1_epi32(30)) == 0) {
    const __m512 low = _mm512_loadu_ps(table + from);
    const __m512 high = _mm512_loadu_ps(table + from + 16);
    below = _mm512_permutex2var_ps(low, k, high);
    above = _mm512_permutex2var_ps(low, _mm512_add_epi32(k, oneUp), high);
  } else {
    below = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, n, table, 4);
    above = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, _mm512_add_epi32(n, oneUp), table, 4);
  }
}
#pragma GCC diagnostic pop

// shapesWide sixteen values at a time. A slow sweep's sixteen indices lie
// within 32 entries of the table, where sixteenNeighbours fetches both
// neighbours of each at once. Returns the values done (all of them).
__attribute__((target("arch=x86-64-v4"))) int shapesWidest(const float* exponent, const float* values, float depth,
                                                          float* out, int count) {
  const __m512 scaledDepth = _mm512_set1_ps(depth);
  const __m512 half = _mm512_set1_ps(float(CChorusLfo::kExponentHalf));
  const __m512 top = _mm512_set1_ps(float(CChorusLfo::kExponentTop));
  const __m512 unit = _mm512_set1_ps(1.0f);
  const __m512i topIndex = _mm512_set1_epi32(CChorusLfo::kExponentTop);
  constexpr int kLastWindow = CChorusLfo::kTableSize - 32;  // the window's 32 entries stay in the table
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
    __m512 q = _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(scaledDepth, _mm512_maskz_loadu_ps(lanes, values + i)), half),
                             half);
    // q > 0 ? min(q, top) : 0, a number or not.
    q = _mm512_maskz_min_ps(_mm512_cmp_ps_mask(q, _mm512_setzero_ps(), _CMP_GT_OQ), q, top);
    const __m512i n = _mm512_min_epi32(_mm512_cvttps_epi32(q), topIndex);
    const __m512 f = _mm512_sub_ps(q, _mm512_cvtepi32_ps(n));
    // The window starts 15 entries below the first lane's index, where the table allows.
    const int from = std::clamp(_mm_cvtsi128_si32(_mm512_castsi512_si128(n)) - 15, 0, kLastWindow);
    __m512 below, above;
    sixteenNeighbours(exponent, n, from, lanes, below, above);
    _mm512_mask_storeu_ps(out + i, lanes,
                          _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(unit, f), below), _mm512_mul_ps(f, above)));
  }
  return count;
}

// One step of four phases, one lane each, as next() takes it: a step that
// reaches the period or is not a number is set right lane by lane, in scalar
// code.
__attribute__((target("avx2"), always_inline)) inline __m256d stepPhases(__m256d phase, __m256d step) {
  const double period = double(CChorusLfo::kTableSize);
  __m256d p = _mm256_add_pd(phase, step);
  if (_mm256_movemask_pd(_mm256_cmp_pd(p, _mm256_set1_pd(period), _CMP_NLT_UQ)) == 0) return p;
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, p);
  for (double& q : lanes) {
    if (q >= period) q -= period * std::floor(q / period);
    if (!(q < period)) q = 0.0;
  }
  return _mm256_load_pd(lanes);
}

// The interpolated sine at each lane's phase, lane k from tables[k], as next() reads it.
__attribute__((target("avx2"), always_inline)) inline __m128 sinesAt(const float* const* tables, __m256d phase) {
  const __m128i n = _mm256_cvttpd_epi32(phase);
  const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(phase, _mm256_cvtepi32_pd(n)));
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), n);
  const __m128 pair01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(tables[0] + at[0])),
                                     reinterpret_cast<const __m64*>(tables[1] + at[1]));
  const __m128 pair23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(tables[2] + at[2])),
                                     reinterpret_cast<const __m64*>(tables[3] + at[3]));
  const __m128 below = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 above = _mm_shuffle_ps(pair01, pair23, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm_add_ps(below, _mm_mul_ps(f, _mm_sub_ps(above, below)));
}

// Up to four oscillators stepped side by side, one lane each, and their
// table reads, four samples at a time: each lane takes next()'s steps in its
// order, so the values are next()'s bit for bit. Lanes past lfoCount run on
// the first oscillator's table and are not stored.
__attribute__((target("avx2"))) void stepAndReadWide(const float* const* tables, double* phases, const double* steps,
                                                     float* const* values, int lfoCount, int count) {
  const __m256d step = _mm256_loadu_pd(steps);
  __m256d phase = _mm256_loadu_pd(phases);
  // With no step below 0 the phases only grow: when the fourth of four steps
  // stays below the period in every lane, so do the three before it.
  const bool growing = _mm256_movemask_pd(_mm256_cmp_pd(step, _mm256_setzero_pd(), _CMP_NGE_UQ)) == 0;
  const __m256d period = _mm256_set1_pd(double(CChorusLfo::kTableSize));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d fourPhases[4];
    fourPhases[0] = _mm256_add_pd(phase, step);
    for (int k = 1; k < 4; ++k) fourPhases[k] = _mm256_add_pd(fourPhases[k - 1], step);
    if (!growing || _mm256_movemask_pd(_mm256_cmp_pd(fourPhases[3], period, _CMP_NLT_UQ)) != 0)
      for (__m256d& p : fourPhases) p = phase = stepPhases(phase, step);
    phase = fourPhases[3];
    // Rows are samples, lanes oscillators; transposed, rows are oscillators.
    __m128 rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = sinesAt(tables, fourPhases[k]);
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    for (int k = 0; k < lfoCount; ++k) _mm_storeu_ps(values[k] + i, rows[k]);
  }
  for (; i < count; ++i) {
    phase = stepPhases(phase, step);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sinesAt(tables, phase));
    for (int k = 0; k < lfoCount; ++k) values[k][i] = lanes[k];
  }
  _mm256_storeu_pd(phases, phase);
}

// The step every phase of a run of `count` steps from `phase` takes, when
// each of them lands in the binade of `phase` (and so below the period): a
// sum rounds to the binade's spacing u, so each step adds the same multiple
// of u (unless the step lies halfway between two multiples: then each
// rounds to the even one) and phase + k x step is exact. Else -1.
double evenStep(double phase, double step, int count) {
  if (!(phase >= 1.0 && step >= 0.0)) return -1.0;
  // The power of two at or below the phase: its sign and exponent bits.
  uint64_t bits = 0;
  std::memcpy(&bits, &phase, sizeof bits);
  bits &= 0xFFF0000000000000u;
  double binadeStart = 0.0;
  std::memcpy(&binadeStart, &bits, sizeof bits);
  const double halfSpacing = binadeStart * 0x1p-53;
  const double even = (phase + step) - phase;
  if (!(phase + double(count) * even < 2.0 * binadeStart) || std::fabs(step - even) == halfSpacing) return -1.0;
  return even;
}

// The values of an oscillator whose phases run from `phase` by the exact
// step `even` (see evenStep), sixteen at a time: the same phases, and the
// same table reads, as one step at a time. Returns the last value (count >
// 0).
__attribute__((target("arch=x86-64-v4"))) float readEvenSweepWidest(const float* table, double phase, double even,
                                                                  float* values, int count) {
  const __m512d start = _mm512_set1_pd(phase);
  const __m512d step = _mm512_set1_pd(even);
  const __m512d lowSteps = _mm512_setr_pd(1, 2, 3, 4, 5, 6, 7, 8);
  const __m512d highSteps = _mm512_setr_pd(9, 10, 11, 12, 13, 14, 15, 16);
  constexpr int kLastWindow = CChorusLfo::kTableSize + 1 - 32;  // the window's 32 entries stay in the table
  __m512 last = _mm512_setzero_ps();
  int lastLane = 0;
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
    const __m512d done = _mm512_set1_pd(double(i));
    const __m512d pLow = _mm512_add_pd(start, _mm512_mul_pd(_mm512_add_pd(done, lowSteps), step));
    const __m512d pHigh = _mm512_add_pd(start, _mm512_mul_pd(_mm512_add_pd(done, highSteps), step));
    __m512i n;
    __m512 f;
    lumo::engine::widest::wholeAndFraction(pLow, pHigh, n, f);
    // The phases grow: the window starts at the first lane's entry.
    const int from = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(n)), kLastWindow);
    __m512 below, above;
    sixteenNeighbours(table, n, from, lanes, below, above);
    last = _mm512_add_ps(below, _mm512_mul_ps(f, _mm512_sub_ps(above, below)));
    _mm512_mask_storeu_ps(values + i, lanes, last);
    lastLane = count - 1 - i;
  }
  // The last value from its register: a load of it just after the masked store would wait for the store.
  return _mm512_cvtss_f32(_mm512_maskz_permutexvar_ps(__mmask16(1), _mm512_set1_epi32(lastLane), last));
}

const bool kWideTableReads = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
const bool kWidestTableReads = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
         __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}();
std::atomic<bool> widestTableReadsAllowed{true};

}  // namespace

void CChorusLfo::allowWidestReads(bool allowed) { widestTableReadsAllowed.store(allowed, std::memory_order_relaxed); }

int CChorusLfo::init(const float* sineTable, float sampleRate, int32_t samplesPerCall) {
  exponent_ = exponentTable();
  ownSine_.reset();
  sine_ = sineTable;
  if (sine_ == nullptr) {
    ownSine_ = lumo::engine::allocateArray<float>(kTableSize + 1);
    if (!ownSine_) return 1;
    for (int k = 0; k <= kTableSize; ++k)
      ownSine_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(2.0 * lumo::engine::kPi * double(k % kTableSize) / kTableSize));
    sine_ = ownSine_.get();
  }
  samplesPerCall_ = std::max<int32_t>(samplesPerCall, 1);
  setSampleRate(sampleRate);
  rate_ = 0.1f;
  phase_ = 0.0;
  last_ = 0.0f;
  return 0;
}

void CChorusLfo::setSampleRate(float sampleRate) {
  sampleRate_ = (std::isfinite(sampleRate) && sampleRate > 0.0f) ? sampleRate : 44100.0f;
  timeStep_ = double(samplesPerCall_) / double(sampleRate_);
}

void CChorusLfo::setRate(float hz) { rate_ = hz > kMinRate ? std::min(hz, kMaxRate) : kMinRate; }

float CChorusLfo::next() {
  // One step is less than a period at every allowed rate; floor keeps the
  // phase in the table all the same.
  phase_ += double(kTableSize) * timeStep_ * double(rate_);
  phase_ -= double(kTableSize) * std::floor(phase_ / double(kTableSize));
  if (!(phase_ < double(kTableSize))) phase_ = 0.0;  // rounding up to the period itself
  const auto n = static_cast<int>(phase_);
  const auto f = static_cast<float>(phase_ - double(n));
  last_ = sine_[n] + f * (sine_[n + 1] - sine_[n]);
  return last_;
}

void CChorusLfo::nextBlock(float* values, int count) {
  CChorusLfo* const lfo[1] = {this};
  float* const out[1] = {values};
  nextBlocks(lfo, out, 1, count);
}

void CChorusLfo::nextBlocks(CChorusLfo* const* lfos, float* const* values, int lfoCount, int count) {
  lfoCount = std::min(lfoCount, kMostAtOnce);
  if (!(kWidestTableReads && widestTableReadsAllowed.load(std::memory_order_relaxed)) || count <= 0) {
    nextBlocksStepped(lfos, values, lfoCount, count);
    return;
  }
  // An oscillator whose phases stay in one binade through the block takes
  // them all at once; the others step one at a time, side by side.
  CChorusLfo* stepped[kMostAtOnce];
  float* steppedValues[kMostAtOnce];
  int steppedCount = 0;
  for (int k = 0; k < lfoCount; ++k) {
    CChorusLfo& lfo = *lfos[k];
    const double even = evenStep(lfo.phase_, double(kTableSize) * lfo.timeStep_ * double(lfo.rate_), count);
    if (even < 0.0) {
      stepped[steppedCount] = lfos[k];
      steppedValues[steppedCount++] = values[k];
      continue;
    }
    lfo.last_ = readEvenSweepWidest(lfo.sine_, lfo.phase_, even, values[k], count);
    lfo.phase_ += double(count) * even;
  }
  nextBlocksStepped(stepped, steppedValues, steppedCount, count);
}

void CChorusLfo::nextBlocksStepped(CChorusLfo* const* lfos, float* const* values, int lfoCount, int count) {
  if (lfoCount <= 0) return;
  const double period = double(kTableSize);
  double step[kMostAtOnce] = {}, phase[kMostAtOnce] = {};
  const int m = std::min(lfoCount, kMostAtOnce);
  for (int k = 0; k < m; ++k) {
    step[k] = double(kTableSize) * lfos[k]->timeStep_ * double(lfos[k]->rate_);
    phase[k] = lfos[k]->phase_;
  }
  if (kWideTableReads && m > 0) {
    // Four lanes whatever the count: a lane without an oscillator stands at phase 0.
    const float* tables[kMostAtOnce];
    for (int k = 0; k < kMostAtOnce; ++k) tables[k] = lfos[k < m ? k : 0]->sine_;
    stepAndReadWide(tables, phase, step, values, m, count);
    for (int k = 0; k < m; ++k) {
      lfos[k]->phase_ = phase[k];
      if (count > 0) lfos[k]->last_ = values[k][count - 1];
    }
    return;
  }
  double phases[kMostAtOnce][kPhaseRun];
  for (int first = 0; first < count; first += kPhaseRun) {
    const int n = std::min(kPhaseRun, count - first);
    // The phases are the serial chains: they run side by side, the tables
    // are read after them.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k) {
        double p = phase[k] + step[k];
        // As in next(): below a period the floor is 0 and takes nothing off.
        if (p >= period) p -= period * std::floor(p / period);
        if (!(p < period)) p = 0.0;
        phases[k][i] = phase[k] = p;
      }
    for (int k = 0; k < m; ++k) readTableNarrow(lfos[k]->sine_, phases[k], values[k] + first, n);
  }
  for (int k = 0; k < m; ++k) {
    lfos[k]->phase_ = phase[k];
    if (count > 0) lfos[k]->last_ = values[k][count - 1];
  }
}

void CChorusLfo::shapesOf(const float* values, float depth, float* out, int count) const {
  const int done = kWidestTableReads && widestTableReadsAllowed.load(std::memory_order_relaxed)
                       ? shapesWidest(exponent_, values, depth, out, count)
                   : kWideTableReads ? shapesWide(exponent_, values, depth, out, count)
                                     : 0;
  for (int i = done; i < count; ++i) out[i] = shapeOf(values[i], depth);
}

void CChorusLfo::freeTables() {
  ownSine_.reset();
  sine_ = nullptr;
}
