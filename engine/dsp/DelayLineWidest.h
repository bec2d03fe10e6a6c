#pragma once
// The smoothed reads of a delay line sixteen at a time with AVX-512, for the
// block passes that read a line straight (CDelayLine::writeForDirectReads),
// and the vector steps they share with other table reads.
// Each lane takes CDelayLine::read()'s operations in its order: a file that
// includes this header must be built without contraction (no fused
// multiply-adds), and call these only where CDelayLine::widestReads() says so.

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/dsp/DelayLine.h"

namespace lumo::engine::widest {

// What the reads of one block need, set up once.
struct LineReads {
  const float* buffer;
  int32_t firstNewest;  // where the block's first write went
  __m512i length, upperEnd;
  __m512d perMs, longest;
  bool windowFits;  // the line holds at least 16 samples (32 floats)
  int32_t lastWindow;
};

__attribute__((target("arch=x86-64-v4"), always_inline)) inline LineReads lineReads(
    const CDelayLine::DirectReads& r) {
  return LineReads{r.buffer,
                   r.firstNewest,
                   _mm512_set1_epi32(r.length),
                   _mm512_set1_epi32(2 * r.length - 1),
                   _mm512_set1_pd(r.samplesPerMs),
                   _mm512_set1_pd(r.longest),
                   2 * r.length >= 32,
                   2 * r.length - 32};
}

// Where the newest samples of reads i..i + 15 lie, in the upper half.
__attribute__((target("arch=x86-64-v4"), always_inline)) inline __m512i newestOf(const LineReads& r, int i) {
  const __m512i lanesUp = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i newest = _mm512_add_epi32(_mm512_set1_epi32(r.firstNewest + i), lanesUp);
  return _mm512_mask_sub_epi32(newest, _mm512_cmpgt_epi32_mask(newest, r.upperEnd), newest, r.length);
}

// The whole parts (int32(x)) of sixteen values in two halves of eight, and
// the fractions beyond them rounded to float (float(x - whole)).
__attribute__((target("arch=x86-64-v4"), always_inline)) inline void wholeAndFraction(__m512d low, __m512d high,
                                                                                     __m512i& whole,
                                                                                     __m512& fraction) {
  const __m256i wholeLow = _mm512_cvttpd_epi32(low);
  const __m256i wholeHigh = _mm512_cvttpd_epi32(high);
  const __m256 fractionLow = _mm512_cvtpd_ps(_mm512_sub_pd(low, _mm512_cvtepi32_pd(wholeLow)));
  const __m256 fractionHigh = _mm512_cvtpd_ps(_mm512_sub_pd(high, _mm512_cvtepi32_pd(wholeHigh)));
  whole = _mm512_inserti64x4(_mm512_castsi256_si512(wholeLow), wholeHigh, 1);
  fraction = _mm512_insertf32x8(_mm512_castps256_ps512(fractionLow), fractionHigh, 1);
}

// Sixteen smoothed reads at the delays `ms` (ms) from the newest samples
// `newest`; lanes outside `lanes` are neither read nor used. The sixteen
// reads' samples lie within 32 floats unless the delay sweeps fast: then two
// loads and a permute of the two vectors fetch them, else a gather.
// Unoptimised builds expand the gather intrinsic as a macro that passes its
// mask as a signed value, which -Wsign-conversion reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
__attribute__((target("arch=x86-64-v4"), always_inline)) inline __m512 sixteenReads(const LineReads& r, __m512 ms,
                                                                                   __m512i newest, __mmask16 lanes) {
  const __m512i unitStep = _mm512_set1_epi32(1);
  const __m512 half = _mm512_set1_ps(0.5f);
  __m512d dLow = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(ms)), r.perMs);
  __m512d dHigh = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(ms, 1)), r.perMs);
  // max and min give their second operand for a not-a-number: 0, as the scalar test does.
  dLow = _mm512_min_pd(_mm512_max_pd(dLow, _mm512_setzero_pd()), r.longest);
  dHigh = _mm512_min_pd(_mm512_max_pd(dHigh, _mm512_setzero_pd()), r.longest);
  __m512i n;
  __m512 f;
  wholeAndFraction(dLow, dHigh, n, f);
  const __m512i at = _mm512_sub_epi32(newest, n);
  // p[0], p[-1] and p[-2] of each lane. The window of 32 floats starts 7
  // below the first lane's p[-2], where the line allows: a slow sweep keeps
  // every lane's three samples in it.
  __m512 v0, v1, v2;
  const int32_t from = std::clamp(_mm_cvtsi128_si32(_mm512_castsi512_si128(at)) - 9, 0, r.lastWindow);
  const __m512i k2 = _mm512_sub_epi32(at, _mm512_set1_epi32(from + 2));
  if (r.windowFits && _mm512_mask_cmpgt_epu32_mask(lanes, k2, _mm512_set1_epi32(29)) == 0) {
    const __m512 below = _mm512_loadu_ps(r.buffer + from);
    const __m512 above = _mm512_loadu_ps(r.buffer + from + 16);
    const __m512i k1 = _mm512_add_epi32(k2, unitStep);
    v2 = _mm512_permutex2var_ps(below, k2, above);
    v1 = _mm512_permutex2var_ps(below, k1, above);
    v0 = _mm512_permutex2var_ps(below, _mm512_add_epi32(k1, unitStep), above);
  } else {
    const __m512 none = _mm512_setzero_ps();
    v0 = _mm512_mask_i32gather_ps(none, lanes, at, r.buffer, 4);
    v1 = _mm512_mask_i32gather_ps(none, lanes, _mm512_sub_epi32(at, unitStep), r.buffer, 4);
    v2 = _mm512_mask_i32gather_ps(none, lanes, _mm512_sub_epi32(at, _mm512_add_epi32(unitStep, unitStep)), r.buffer, 4);
  }
  const __m512 g = _mm512_sub_ps(_mm512_set1_ps(1.0f), f);
  const __m512 a = _mm512_mul_ps(_mm512_sub_ps(_mm512_sub_ps(_mm512_mul_ps(f, f), f), half), v1);
  const __m512 b = _mm512_mul_ps(_mm512_mul_ps(_mm512_mul_ps(half, g), g), v0);
  const __m512 c = _mm512_mul_ps(_mm512_mul_ps(_mm512_mul_ps(half, f), f), v2);
  return _mm512_sub_ps(_mm512_sub_ps(a, b), c);
}
#pragma GCC diagnostic pop

// Lanes 0..count - i - 1 of the sixteen from sample i (all sixteen past the block's end).
inline __mmask16 lanesFrom(int i, int count) {
  return count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
}

}  // namespace lumo::engine::widest
