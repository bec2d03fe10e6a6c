// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/dsp/SoftClipperShape.h"

#include <immintrin.h>

#include "engine/dsp/SoftClipperShapeVector.h"

namespace lumo::engine {
namespace {

const bool kWideShaping = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}();

}  // namespace

bool wideShapingAvailable() { return kWideShaping; }

__attribute__((target("arch=x86-64-v4"))) void shapeLineWide(const float* u, float* out, int count) {
  // Sixteen values a vector; the last vector of a line takes what is left,
  // masked.
  for (int n = 0; n < count; n += 16) {
    const __mmask16 lanes = count - n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - n)) - 1);
    _mm512_mask_storeu_ps(out + n, lanes, clipper_shape::shapeVector(_mm512_maskz_loadu_ps(lanes, u + n)));
  }
}

}  // namespace lumo::engine
