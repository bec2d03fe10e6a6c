// Built without contracting products into sums (see CMakeLists.txt): the
// step's product and sum round apart, as on the per-sample path.

// GCC 12 takes the pass-through values the AVX-512 intrinsics leave
// undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/units/oscillator/OscillatorStepRows.h"

#include <immintrin.h>

namespace lumo::engine::osc {

// A row is some sixteen samples, split where the ring wraps: masks instead
// of a loop over the last few, whose varying length the branches mispredicted.
template <bool kLessHeight>
__attribute__((target("avx512f,avx512vl"))) void addScaledRowWide(float* out, const float* row, int count,
                                                                   double height) {
  const __m512d h = _mm512_set1_pd(height);
  for (int j = 0; j < count; j += 8) {
    const __mmask8 lanes = static_cast<__mmask8>(count - j >= 8 ? 0xFFu : (1u << (count - j)) - 1);
    const __m512d r = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, row + j));
    const __m512d o = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, out + j));
    __m512d step = _mm512_mul_pd(h, r);
    if constexpr (kLessHeight) step = _mm512_sub_pd(step, h);
    _mm256_mask_storeu_ps(out + j, lanes, _mm512_cvtpd_ps(_mm512_add_pd(o, step)));
  }
}

template void addScaledRowWide<false>(float*, const float*, int, double);
template void addScaledRowWide<true>(float*, const float*, int, double);

}  // namespace lumo::engine::osc
