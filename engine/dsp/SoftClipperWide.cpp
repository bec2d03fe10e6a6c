// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12's _mm512_alignr_epi32 passes an undefined vector as its unused
// merge source, which the optimiser reports as possibly uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/dsp/SoftClipperWide.h"

#include <immintrin.h>

#include <cstddef>
#include <utility>

#include "engine/dsp/SoftClipperShapeVector.h"

namespace lumo::engine {
namespace {

#define LUMO_CLIPPER_WIDE __attribute__((target("arch=x86-64-v4"), always_inline)) inline

constexpr int kLanes = 16;
constexpr int kHistory = 32;
constexpr float kInputLimit = 1.0e6f;  // as the block filters hold their inputs

// The kernel stands in for the block filters' x86-64-v4 clone, which fuses
// each product into its sum. Clang's loader runs their baseline clone
// instead (each rounded apart), so there the block filters stay.
const bool kRegisterClipping = [] {
#if defined(__clang__)
  return false;
#endif
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
         __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
         __builtin_cpu_supports("avx512cd") != 0 && __builtin_cpu_supports("avx2") != 0 &&
         __builtin_cpu_supports("fma") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();

// A line of values laid out in registers of sixteen, the oldest first:
// two registers of history, then one per group of the chunk.
template <int Groups>
struct Line {
  __m512 v[std::size_t{Groups + 2}];
};

// The sixteen values of the line from `Start` on.
template <int Start, int Groups>
LUMO_CLIPPER_WIDE __m512 shifted(const Line<Groups>& line) {
  constexpr int k = Start / kLanes, s = Start % kLanes;
  if constexpr (s == 0) {
    return line.v[k];
  } else {
    return _mm512_castsi512_ps(
        _mm512_alignr_epi32(_mm512_castps_si512(line.v[k + 1]), _mm512_castps_si512(line.v[k]), s));
  }
}

LUMO_CLIPPER_WIDE __mmask16 groupLanes(int count, int group) {
  const int left = count - group * kLanes;
  return left >= kLanes ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
}

// The history after the chunk: the 32 values of the line from `count` on.
template <int Groups>
LUMO_CLIPPER_WIDE void storeHistory(const Line<Groups>& line, int count, float* history) {
  if (count == Groups * kLanes) {
    _mm512_storeu_ps(history, line.v[Groups]);
    _mm512_storeu_ps(history + kLanes, line.v[Groups + 1]);
    return;
  }
  // The value at `count` lies in register Groups - 1 (the chunk starts at
  // register 2), the history runs on into the next two.
  const __m512i from = _mm512_add_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                                        _mm512_set1_epi32(count % kLanes));
  _mm512_storeu_ps(history, _mm512_permutex2var_ps(line.v[Groups - 1], from, line.v[Groups]));
  _mm512_storeu_ps(history + kLanes, _mm512_permutex2var_ps(line.v[Groups], from, line.v[Groups + 1]));
}

// A group of the chunk's inputs, non-finite samples as zeros and every
// sample held within +-kInputLimit (lanes past the chunk zero).
LUMO_CLIPPER_WIDE __m512 loadGroup(const float* samples, int count, int group) {
  const __m512 q = _mm512_maskz_loadu_ps(groupLanes(count, group), samples + group * kLanes);
  const __mmask16 finite = _mm512_cmp_ps_mask(_mm512_abs_ps(q), _mm512_set1_ps(__builtin_inff()), _CMP_LT_OQ);
  return _mm512_min_ps(_mm512_max_ps(_mm512_maskz_mov_ps(finite, q), _mm512_set1_ps(-kInputLimit)),
                       _mm512_set1_ps(kInputLimit));
}

// The inputs: the history, then the chunk.
template <int Groups, int... G>
LUMO_CLIPPER_WIDE void loadInputs(Line<Groups>& line, const float* samples, int count, const float* history,
                                  std::integer_sequence<int, G...>) {
  line.v[0] = _mm512_loadu_ps(history);
  line.v[1] = _mm512_loadu_ps(history + kLanes);
  ((line.v[2 + G] = loadGroup(samples, count, G)), ...);
}

// One interpolator tap: every group's two phases take input i of their sums.
template <int I, int Groups, int... G>
LUMO_CLIPPER_WIDE void interpolationTap(const Line<Groups>& line, __m512* u0, __m512* u1,
                                        std::integer_sequence<int, G...>) {
  const __m512 c0 = _mm512_set1_ps(kClipperTaps.phase0[I]), c1 = _mm512_set1_ps(kClipperTaps.phase1[I]);
  ((u0[G] += c0 * shifted<G * kLanes + I>(line), u1[G] += c1 * shifted<G * kLanes + I>(line)),
   ...);
}

template <int Groups, int... I>
LUMO_CLIPPER_WIDE void interpolate(const Line<Groups>& line, __m512* u0, __m512* u1,
                                   std::integer_sequence<int, I...>) {
  for (int g = 0; g < Groups; ++g) u0[g] = u1[g] = _mm512_setzero_ps();
  (interpolationTap<I>(line, u0, u1, std::make_integer_sequence<int, Groups>{}), ...);
}

// One decimator tap: every group takes the shaped pair j back.
template <int J, int Groups, int... G>
LUMO_CLIPPER_WIDE void decimationTap(const Line<Groups>& even, const Line<Groups>& odd, __m512* evens,
                                     __m512* odds, std::integer_sequence<int, G...>) {
  const __m512 co = _mm512_set1_ps(kClipperTaps.oddTaps[J]), ce = _mm512_set1_ps(kClipperTaps.evenTaps[J]);
  ((odds[G] += co * shifted<kHistory - J + G * kLanes>(odd),
    evens[G] += ce * shifted<kHistory - J + G * kLanes>(even)),
   ...);
}

template <int Groups, int... J>
LUMO_CLIPPER_WIDE void decimate(const Line<Groups>& even, const Line<Groups>& odd, __m512* evens, __m512* odds,
                                std::integer_sequence<int, J...>) {
  for (int g = 0; g < Groups; ++g) evens[g] = odds[g] = _mm512_setzero_ps();
  (decimationTap<J>(even, odd, evens, odds, std::make_integer_sequence<int, Groups>{}), ...);
}

template <int Groups>
LUMO_CLIPPER_WIDE void clipGroups(float* samples, int count, float* inputHistory, float* evenHistory,
                                  float* oddHistory) {
  Line<Groups> line;
  loadInputs(line, samples, count, inputHistory, std::make_integer_sequence<int, Groups>{});
  __m512 u0[std::size_t{Groups}], u1[std::size_t{Groups}];
  interpolate(line, u0, u1, std::make_integer_sequence<int, kHistory>{});
  storeHistory(line, count, inputHistory);

  Line<Groups> even, odd;
  even.v[0] = _mm512_loadu_ps(evenHistory);
  even.v[1] = _mm512_loadu_ps(evenHistory + kLanes);
  odd.v[0] = _mm512_loadu_ps(oddHistory);
  odd.v[1] = _mm512_loadu_ps(oddHistory + kLanes);
  for (int g = 0; g < Groups; ++g) {
    even.v[2 + g] = clipper_shape::shapeVector(u0[g]);
    odd.v[2 + g] = clipper_shape::shapeVector(u1[g]);
  }
  __m512 evens[std::size_t{Groups}], odds[std::size_t{Groups}];
  decimate(even, odd, evens, odds, std::make_integer_sequence<int, kHistory + 1>{});
  for (int g = 0; g < Groups; ++g)
    _mm512_mask_storeu_ps(samples + g * kLanes, groupLanes(count, g), odds[g] + evens[g]);
  storeHistory(even, count, evenHistory);
  storeHistory(odd, count, oddHistory);
}

}  // namespace

bool registerClippingAvailable() { return kRegisterClipping; }

__attribute__((target("arch=x86-64-v4"))) void clipChunkInRegisters(float* samples, int count, float* inputHistory,
                                                                     float* evenHistory, float* oddHistory) {
  switch ((count + kLanes - 1) / kLanes) {
    case 1: clipGroups<1>(samples, count, inputHistory, evenHistory, oddHistory); break;
    case 2: clipGroups<2>(samples, count, inputHistory, evenHistory, oddHistory); break;
    case 3: clipGroups<3>(samples, count, inputHistory, evenHistory, oddHistory); break;
    default: clipGroups<4>(samples, count, inputHistory, evenHistory, oddHistory); break;
  }
}

}  // namespace lumo::engine

#undef LUMO_CLIPPER_WIDE

#pragma GCC diagnostic pop
