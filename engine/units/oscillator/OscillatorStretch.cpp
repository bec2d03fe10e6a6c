// Built without contracting products into sums (see CMakeLists.txt): the
// ramp's product and difference round apart, as on the per-sample path. In a
// file of its own, so the generator stays in its unity batch.

// GCC 12 takes the pass-through values the AVX-512 intrinsics leave
// undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/units/oscillator/OscillatorStretch.h"

#include <immintrin.h>

namespace lumo::engine::osc {

bool wideStretchesAvailable() {
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}

// The ramp only falls, so a vector whose last sample is on the kept side of
// theta is kept whole; the one that leaves it (or reaches the stretch's end)
// is kept up to there, by mask, instead of falling back to single samples.
template <bool kSaw, bool kPulse, bool kBelow>
__attribute__((target("avx512f,avx512vl"))) int straightStretchWide(float* saw, float* pulse, int32_t* ticks,
                                                                     int span, double anchor, double steps,
                                                                     double increment, double theta, float level,
                                                                     int32_t tick, int32_t os) {
  const __m512d anchors = _mm512_set1_pd(anchor);
  const __m512d increments = _mm512_set1_pd(increment);
  const __m512d thetas = _mm512_set1_pd(theta);
  const __m512d offsets = _mm512_setr_pd(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
  const __m256i tickOffsets = _mm256_mullo_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32(os));
  const __m256 levels = _mm256_set1_ps(level);
  __m512d counted = _mm512_set1_pd(steps);
  __m256i ticksBefore = _mm256_set1_epi32(tick);
  const __m256i tickStride = _mm256_set1_epi32(8 * os);
  int i = 0;
  while (i < span) {
    const __m512d values = _mm512_sub_pd(anchors, _mm512_mul_pd(_mm512_add_pd(counted, offsets), increments));
    // As the per-sample path tests: a NaN is above theta, not below.
    const unsigned side = kBelow ? _mm512_cmp_pd_mask(values, thetas, _CMP_LE_OQ)
                                 : _mm512_cmp_pd_mask(values, thetas, _CMP_NLE_UQ);
    const unsigned left = span - i >= 8 ? 0xFFu : (1u << (span - i)) - 1;
    const unsigned keep = side & left;
    if (keep == 0xFFu) {
      if constexpr (kSaw) {
        const __m256 ramp = _mm512_cvtpd_ps(values);
        _mm_storeu_ps(saw + i, _mm_add_ps(_mm_loadu_ps(saw + i), _mm256_castps256_ps128(ramp)));
        _mm_storeu_ps(saw + i + 4, _mm_add_ps(_mm_loadu_ps(saw + i + 4), _mm256_extractf128_ps(ramp, 1)));
      }
      if constexpr (kPulse) _mm256_storeu_ps(pulse + i, _mm256_add_ps(_mm256_loadu_ps(pulse + i), levels));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ticks + i), _mm256_add_epi32(ticksBefore, tickOffsets));
      counted = _mm512_add_pd(counted, _mm512_set1_pd(8.0));
      ticksBefore = _mm256_add_epi32(ticksBefore, tickStride);
      i += 8;
      continue;
    }
    // Up to the first sample not kept, as one at a time would stop.
    const int count = __builtin_ctz(~keep);
    const __mmask8 lanes = static_cast<__mmask8>((1u << count) - 1);
    if constexpr (kSaw) {
      const __m256 ramp = _mm512_cvtpd_ps(values);
      _mm256_mask_storeu_ps(saw + i, lanes, _mm256_add_ps(_mm256_maskz_loadu_ps(lanes, saw + i), ramp));
    }
    if constexpr (kPulse) {
      _mm256_mask_storeu_ps(pulse + i, lanes, _mm256_add_ps(_mm256_maskz_loadu_ps(lanes, pulse + i), levels));
    }
    _mm256_mask_storeu_epi32(ticks + i, lanes, _mm256_add_epi32(ticksBefore, tickOffsets));
    i += count;
    break;
  }
  return i;
}

template int straightStretchWide<true, true, false>(float*, float*, int32_t*, int, double, double, double, double,
                                                    float, int32_t, int32_t);
template int straightStretchWide<true, false, false>(float*, float*, int32_t*, int, double, double, double, double,
                                                     float, int32_t, int32_t);
template int straightStretchWide<false, true, false>(float*, float*, int32_t*, int, double, double, double, double,
                                                     float, int32_t, int32_t);
template int straightStretchWide<false, false, false>(float*, float*, int32_t*, int, double, double, double, double,
                                                      float, int32_t, int32_t);
template int straightStretchWide<true, true, true>(float*, float*, int32_t*, int, double, double, double, double,
                                                   float, int32_t, int32_t);
template int straightStretchWide<true, false, true>(float*, float*, int32_t*, int, double, double, double, double,
                                                    float, int32_t, int32_t);
template int straightStretchWide<false, true, true>(float*, float*, int32_t*, int, double, double, double, double,
                                                    float, int32_t, int32_t);
template int straightStretchWide<false, false, true>(float*, float*, int32_t*, int, double, double, double, double,
                                                     float, int32_t, int32_t);

}  // namespace lumo::engine::osc
