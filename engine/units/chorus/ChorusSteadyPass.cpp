// GCC 12 takes the pass-through values the AVX-512 intrinsics leave
// undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/units/chorus/ChorusSteadyPass.h"

#include "engine/dsp/DelayLineWidest.h"

namespace {

using namespace lumo::engine::widest;

// [before[15], now[0], ..., now[14]]: each lane's value of the sample before.
__attribute__((target("arch=x86-64-v4"), always_inline)) inline __m512 shiftedIn(__m512 now, __m512 before) {
  return _mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(now), _mm512_castps_si512(before), 15));
}

// The delays of sixteen samples, a chunk after another: each sample's taps
// and offsets are those of the sample before, as the chorus steps them.
struct SweptDelays {
  const ChorusSteadyPass& pass;
  __m512 factorBefore[3];
  __m512 leftBefore, rightBefore;

  __attribute__((target("arch=x86-64-v4"), always_inline)) explicit SweptDelays(const ChorusSteadyPass& p)
      : pass(p),
        factorBefore{_mm512_set1_ps(p.firstFactors[0]), _mm512_set1_ps(p.firstFactors[1]),
                     _mm512_set1_ps(p.firstFactors[2])},
        leftBefore(_mm512_set1_ps(p.firstOffsets[0])),
        rightBefore(_mm512_set1_ps(p.firstOffsets[1])) {}

  // delays[side][tap] of samples i..i + 15 (lanes past the block: any value).
  __attribute__((target("arch=x86-64-v4"), always_inline)) inline void next(int i, __mmask16 lanes,
                                                                               __m512 (&delays)[2][3]) {
    const __m512 u = _mm512_set1_ps(pass.spread);
    const __m512 base = _mm512_set1_ps(pass.baseDelay);
    const __m512 s = _mm512_maskz_loadu_ps(lanes, pass.spreadSine + i);
    const __m512 left = _mm512_mul_ps(_mm512_add_ps(s, _mm512_set1_ps(1.0f)), u);
    const __m512 right = _mm512_sub_ps(u, _mm512_mul_ps(u, s));
    const __m512 offsetLeft = shiftedIn(left, leftBefore);
    const __m512 offsetRight = shiftedIn(right, rightBefore);
    leftBefore = left;
    rightBefore = right;
    for (int t = 0; t < pass.taps; ++t) {
      const __m512 factor = _mm512_maskz_loadu_ps(lanes, pass.factors[t] + i);
      const __m512 scaled = _mm512_mul_ps(shiftedIn(factor, factorBefore[t]), base);
      factorBefore[t] = factor;
      delays[0][t] = _mm512_add_ps(scaled, offsetLeft);
      delays[1][t] = _mm512_add_ps(scaled, offsetRight);
    }
  }
};

}  // namespace

__attribute__((target("arch=x86-64-v4"))) static bool renderWidest(CDelayLine& line, const ChorusSteadyPass& p) {
  const int count = p.count;
  // The longest delay of the pass, as the line's own search finds it
  // (_mm512_max_ps(d, m) is d > m ? d : m: not-a-number never replaces one).
  __m512 longest = _mm512_setzero_ps();
  {
    SweptDelays sweep(p);
    for (int i = 0; i < count; i += 16) {
      const __mmask16 lanes = lanesFrom(i, count);
      __m512 delays[2][3];
      sweep.next(i, lanes, delays);
      for (int t = 0; t < p.taps; ++t)
        for (const __m512& d : {delays[0][t], delays[1][t]}) longest = _mm512_mask_max_ps(longest, lanes, d, longest);
    }
  }
  alignas(64) float lanesLongest[16];
  _mm512_store_ps(lanesLongest, longest);
  float longestMs = 0.0f;
  for (float ms : lanesLongest) longestMs = ms > longestMs ? ms : longestMs;

  CDelayLine::DirectReads direct{};
  if (!line.writeForDirectReads(p.sum, count, longestMs, direct)) return false;
  const LineReads reads = lineReads(direct);
  const __m512 wet = _mm512_set1_ps(p.wet);
  const __m512 dry = _mm512_set1_ps(p.dry);
  SweptDelays sweep(p);
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = lanesFrom(i, count);
    __m512 delays[2][3];
    sweep.next(i, lanes, delays);
    const __m512i newest = newestOf(reads, i);
    // Each side's taps summed in tap order, then mixed with the dry input.
    const float* in[2] = {p.inLeft + i, p.inRight + i};
    float* out[2] = {p.outLeft + i, p.outRight + i};
    for (int side = 0; side < 2; ++side) {
      __m512 v = sixteenReads(reads, delays[side][0], newest, lanes);
      for (int t = 1; t < p.taps; ++t) v = _mm512_add_ps(v, sixteenReads(reads, delays[side][t], newest, lanes));
      const __m512 dryIn = _mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, in[side]), dry);
      _mm512_mask_storeu_ps(out[side], lanes, _mm512_add_ps(_mm512_mul_ps(v, wet), dryIn));
    }
  }
  return true;
}

bool renderSteadyPassWidest(CDelayLine& line, const ChorusSteadyPass& pass) {
  if (!CDelayLine::widestReads() || pass.taps < 1 || pass.taps > 3 || pass.count < 1 || pass.count > 64) return false;
  return renderWidest(line, pass);
}
