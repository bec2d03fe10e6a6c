/*
 * Adds each voice's block output into running left and right sums. Each sample is weighted by the
 * voice's gain on that side and by its position p: (1 - p) to the left and p to the right, with p
 * at 0.5 when there is no position buffer. With SSE2 built in, groups of four samples go through
 * WideVoice two voices at a time. When the processor has AVX2 and the caller allows it, groups of
 * eight go first, four voices a pass. A scalar loop takes the rest. The sums are added to, not
 * overwritten.
 */
#include "engine/core/StereoVoiceSum.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lumo::engine {

namespace {

void addVoiceSample(const SummedVoice& voice, int i, float& left, float& right) {
  // Example: output 1.0, both gains 1.0 and no positions puts 0.5 on each side; p at 0.25 gives
  // 0.75 left and 0.25 right.
  const float p = voice.positions != nullptr ? voice.positions[i] : 0.5f;
  left += voice.output[i] * voice.gainLeft * (1.0f - p);
  right += voice.output[i] * voice.gainRight * p;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// One voice into four samples of the sums.
struct WideVoice {
  explicit WideVoice(const SummedVoice& voice)
      : output(voice.output), positions(voice.positions), gainLeft(_mm_set1_ps(voice.gainLeft)),
        gainRight(_mm_set1_ps(voice.gainRight)) {}
  void add(int i, __m128& left, __m128& right) const {
    const __m128 out = _mm_loadu_ps(output + i);
    const __m128 p = positions != nullptr ? _mm_loadu_ps(positions + i) : _mm_set1_ps(0.5f);
    left = _mm_add_ps(left, _mm_mul_ps(_mm_mul_ps(out, gainLeft), _mm_sub_ps(_mm_set1_ps(1.0f), p)));
    right = _mm_add_ps(right, _mm_mul_ps(_mm_mul_ps(out, gainRight), p));
  }
  const float* output;
  const float* positions;
  __m128 gainLeft, gainRight;
};

// Voices kVoices a pass, eight samples at a time, through the operations of
// WideVoice::add in AVX registers.
template <int kVoices>
__attribute__((target("avx2"))) void addVoicesEight(const SummedVoice* voices, float* left, float* right,
                                                    int length) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const float* outputs[std::size_t{kVoices}];
  const float* positions[std::size_t{kVoices}];
  __m256 gainLeft[std::size_t{kVoices}], gainRight[std::size_t{kVoices}];
  for (int k = 0; k < kVoices; ++k) {
    outputs[k] = voices[k].output;
    positions[k] = voices[k].positions;
    gainLeft[k] = _mm256_set1_ps(voices[k].gainLeft);
    gainRight[k] = _mm256_set1_ps(voices[k].gainRight);
  }
  // Each sum sample is loaded and stored once per pass of up to four voices. length is a multiple
  // of 8 here, so no read runs past it.
  for (int i = 0; i < length; i += 8) {
    __m256 l = _mm256_loadu_ps(left + i), r = _mm256_loadu_ps(right + i);
    for (int k = 0; k < kVoices; ++k) {
      const __m256 out = _mm256_loadu_ps(outputs[k] + i);
      const __m256 p = positions[k] != nullptr ? _mm256_loadu_ps(positions[k] + i) : _mm256_set1_ps(0.5f);
      l = _mm256_add_ps(l, _mm256_mul_ps(_mm256_mul_ps(out, gainLeft[k]), _mm256_sub_ps(one, p)));
      r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_mul_ps(out, gainRight[k]), p));
    }
    _mm256_storeu_ps(left + i, l);
    _mm256_storeu_ps(right + i, r);
  }
}

// The whole eights of the block; returns the samples done.
int addVoicesWide(const SummedVoice* voices, int count, float* left, float* right, int length) {
  // For a 44-sample block, done is 40, which leaves samples 40..43 to the later loops.
  const int done = length / 8 * 8;
  for (int k = 0; k < count; k += 4) {
    // Voices go in passes of four, and the last pass takes the one to three left over: six voices
    // run as a pass of four, then a pass of two.
    switch (std::min(count - k, 4)) {
      case 4: addVoicesEight<4>(voices + k, left, right, done); break;
      case 3: addVoicesEight<3>(voices + k, left, right, done); break;
      case 2: addVoicesEight<2>(voices + k, left, right, done); break;
      default: addVoicesEight<1>(voices + k, left, right, done); break;
    }
  }
  return done;
}

// Tested once during static initialisation; __builtin_cpu_init has to run before
// __builtin_cpu_supports when the check runs this early.
const bool kWideSum = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace
#endif

void addVoicesToStereo(const SummedVoice* voices, int count, float* left, float* right, int length,
                       [[maybe_unused]] bool allowWide) {
  int done = 0;
#if defined(__SSE2__)
  const int wideDone = kWideSum && allowWide ? addVoicesWide(voices, count, left, right, length) : 0;
  // Two voices a pass, four samples at a time: the sums are read and written
  // once for both.
  done = length / 4 * 4;
  for (int k = 0; k < count; k += 2) {
    const WideVoice first(voices[k]);
    if (k + 1 < count) {
      const WideVoice second(voices[k + 1]);
      for (int i = wideDone; i < done; i += 4) {
        __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        first.add(i, l, r);
        second.add(i, l, r);
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
      }
    } else {
      for (int i = wideDone; i < done; i += 4) {
        __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        first.add(i, l, r);
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
      }
    }
  }
#endif
  // done stays 0 when SSE2 is not built in, so every sample then goes through this scalar path.
  for (int i = done; i < length; ++i) {
    for (int k = 0; k < count; ++k) addVoiceSample(voices[k], i, left[i], right[i]);
  }
}

}  // namespace lumo::engine
