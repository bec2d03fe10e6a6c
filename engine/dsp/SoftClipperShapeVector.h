#pragma once
// The soft clipper's polynomial arctangent of sixteen values, for the
// AVX-512 paths (shapeLineWide and the clipper's register kernel): both
// inline this one body, so they round every value alike. Include it only
// from files whose functions carry the x86-64-v4 target.

#include <immintrin.h>

#include "engine/dsp/SoftClipper.h"

namespace lumo::engine::clipper_shape {

constexpr float kRange = static_cast<float>(CSoftClipper::kTableRange);
constexpr float kHalfPi = 1.57079632679489661923f;

// The arctangent on -1..1: the odd polynomial of degree 17 the ladder's
// feedback uses (absolute error below 2e-8), its terms by Estrin's scheme;
// beyond, pi/2 - atan(1/x). The polynomial is taken of the magnitude and the
// sign put back last, so the shape stays odd.
constexpr float kC0 = 1.0f, kC1 = -0.3333314528f, kC2 = 0.1999355085f, kC3 = -0.1420889944f;
constexpr float kC4 = 0.1065626393f, kC5 = -0.0752896400f, kC6 = 0.0429096138f, kC7 = -0.0161657367f;
constexpr float kC8 = 0.0028662257f;

// atan(x held to -10..10) in every lane; every lane finite.
__attribute__((target("arch=x86-64-v4"), always_inline)) inline __m512 shapeVector(__m512 x) {
  const __m512 range = _mm512_set1_ps(kRange);
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 signBit = _mm512_set1_ps(-0.0f);
  const __m512 sign = _mm512_and_ps(x, signBit);
  // |x| held to 10.
  const __m512 unheld = _mm512_andnot_ps(signBit, x);
  const __m512 magnitude = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(unheld, range, _CMP_GT_OQ), unheld, range);
  const __mmask16 large = _mm512_cmp_ps_mask(magnitude, one, _CMP_GT_OQ);
  const __m512 t = _mm512_mask_blend_ps(large, magnitude, _mm512_div_ps(one, magnitude));
  const __m512 z = _mm512_mul_ps(t, t);
  const __m512 z2 = _mm512_mul_ps(z, z);
  const __m512 z4 = _mm512_mul_ps(z2, z2);
  const __m512 low = _mm512_fmadd_ps(_mm512_fmadd_ps(_mm512_set1_ps(kC3), z, _mm512_set1_ps(kC2)), z2,
                                     _mm512_fmadd_ps(_mm512_set1_ps(kC1), z, _mm512_set1_ps(kC0)));
  const __m512 high = _mm512_fmadd_ps(
      _mm512_set1_ps(kC8), z4,
      _mm512_fmadd_ps(_mm512_fmadd_ps(_mm512_set1_ps(kC7), z, _mm512_set1_ps(kC6)), z2,
                      _mm512_fmadd_ps(_mm512_set1_ps(kC5), z, _mm512_set1_ps(kC4))));
  const __m512 polynomial = _mm512_mul_ps(_mm512_fmadd_ps(high, z4, low), t);
  const __m512 folded = _mm512_mask_sub_ps(polynomial, large, _mm512_set1_ps(kHalfPi), polynomial);
  return _mm512_or_ps(folded, sign);
}

}  // namespace lumo::engine::clipper_shape
