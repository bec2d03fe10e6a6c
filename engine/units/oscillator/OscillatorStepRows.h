#pragma once
// A band-limited step's row added into a stretch of a voice's ring with
// AVX-512: eight samples a vector, the last ones by mask.

namespace lumo::engine::osc {

// out[j] += height x row[j] (less height with kLessHeight) for j < count:
// the product and the sum in double, rounded to float once, as one sample at
// a time rounds them. Only where wideStretchesAvailable() says so.
template <bool kLessHeight>
__attribute__((target("avx512f,avx512vl"))) void addScaledRowWide(float* out, const float* row, int count,
                                                                   double height);

}  // namespace lumo::engine::osc
