// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

// Built without contracting multiplies and adds (see CMakeLists.txt): each
// value must round as CSoftClipper::shape rounds it.

#include "engine/dsp/SoftClipperShape.h"

#include <cstring>

#include "engine/dsp/SoftClipper.h"

namespace lumo::engine {
namespace {

// The branch-free form of CSoftClipper::shape for a finite value: held to
// -10..10, the table read at j = u 819.2 + 8192 (its last point at most
// 16383) and interpolated. At +-10 it gives the table's ends, as shape does.
float shapeOne(const float* table, double x) {
  x = x < -CSoftClipper::kTableRange ? -CSoftClipper::kTableRange : x;
  x = x > CSoftClipper::kTableRange ? CSoftClipper::kTableRange : x;
  const double j = x * CSoftClipper::kTableStepsPerUnit + CSoftClipper::kTableCentre;
  int i = static_cast<int>(j);
  i = i > CSoftClipper::kTableSize - 1 ? CSoftClipper::kTableSize - 1 : i;
  const double f = j - i;
  return static_cast<float>((1.0 - f) * table[i] + f * table[i + 1]);
}

const bool kWideShaping = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}();

}  // namespace

bool wideShapingAvailable() { return kWideShaping; }

__attribute__((target("arch=x86-64-v4"))) void shapeLineWide(const float* u, float* out, int count,
                                                             const float* table) {
  using Doubles = double __attribute__((vector_size(8 * sizeof(double))));
  using Floats = float __attribute__((vector_size(8 * sizeof(float))));
  using Ints = int __attribute__((vector_size(8 * sizeof(int))));
  const Doubles zero{};
  int n = 0;
  for (; n + 8 <= count; n += 8) {
    Floats in;
    std::memcpy(&in, u + n, sizeof in);
    Doubles x = __builtin_convertvector(in, Doubles);
    x = x < -CSoftClipper::kTableRange ? zero - CSoftClipper::kTableRange : x;
    x = x > CSoftClipper::kTableRange ? zero + CSoftClipper::kTableRange : x;
    const Doubles j = x * CSoftClipper::kTableStepsPerUnit + CSoftClipper::kTableCentre;
    Ints i = __builtin_convertvector(j, Ints);
    i = i > CSoftClipper::kTableSize - 1 ? Ints{} + (CSoftClipper::kTableSize - 1) : i;
    const Doubles f = j - __builtin_convertvector(i, Doubles);
    // The table values are fetched one by one: a vector gather is slower here.
    Floats below, above;
    for (int k = 0; k < 8; ++k) {
      below[k] = table[i[k]];
      above[k] = table[i[k] + 1];
    }
    const Doubles value =
        (1.0 - f) * __builtin_convertvector(below, Doubles) + f * __builtin_convertvector(above, Doubles);
    const Floats result = __builtin_convertvector(value, Floats);
    std::memcpy(out + n, &result, sizeof result);
  }
  for (; n < count; ++n) out[n] = shapeOne(table, u[n]);
}

}  // namespace lumo::engine
