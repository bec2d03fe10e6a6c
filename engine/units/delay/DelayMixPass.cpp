// Built without contracting products into sums (see CMakeLists.txt): each
// lane rounds its product and its sum apart, as the plain loop does.

#include "engine/units/delay/DelayMixPass.h"

#include <immintrin.h>

#include <cmath>

namespace lumo::engine {
namespace {

constexpr float kSilence = 1e-37f;

float flushed(float x) { return std::fabs(x) < kSilence ? 0.0f : x; }

// Taken while the library's statics start, so the processor's features are looked up first.
const bool kWidestMix = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
}();

__attribute__((target("avx512f"))) void mixPassWidest(const float* in, const float* read, float feedback, float wet,
                                                      float* back, float* out, int count) {
  const __m512 fb = _mm512_set1_ps(feedback);
  const __m512 wetLevel = _mm512_set1_ps(wet);
  const __m512 dry = _mm512_set1_ps(1.0f - wet);
  const __m512 silence = _mm512_set1_ps(kSilence);
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
    const __m512 x = _mm512_maskz_loadu_ps(lanes, in + i);
    const __m512 y = _mm512_maskz_loadu_ps(lanes, read + i);
    const __m512 sum = _mm512_add_ps(x, _mm512_mul_ps(y, fb));
    // Not a number compares false and stays, as in flushed().
    const __mmask16 quiet = _mm512_cmp_ps_mask(_mm512_abs_ps(sum), silence, _CMP_LT_OQ);
    _mm512_mask_storeu_ps(back + i, lanes, _mm512_mask_blend_ps(quiet, sum, _mm512_setzero_ps()));
    _mm512_mask_storeu_ps(out + i, lanes, _mm512_add_ps(_mm512_mul_ps(y, wetLevel), _mm512_mul_ps(dry, x)));
  }
}

}  // namespace

void delayMixPassPlain(const float* in, const float* read, float feedback, float wet, float* back, float* out,
                       int count) {
  for (int i = 0; i < count; ++i) {
    const float x = in[i];
    back[i] = flushed(x + read[i] * feedback);
    out[i] = read[i] * wet + (1.0f - wet) * x;
  }
}

void delayMixPass(const float* in, const float* read, float feedback, float wet, float* back, float* out, int count) {
  if (kWidestMix)
    mixPassWidest(in, read, feedback, wet, back, out, count);
  else
    delayMixPassPlain(in, read, feedback, wet, back, out, count);
}

}  // namespace lumo::engine
