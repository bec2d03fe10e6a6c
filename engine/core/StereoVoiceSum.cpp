#include "engine/core/StereoVoiceSum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo::engine {

namespace {

void addVoiceSample(const SummedVoice& voice, int i, float& left, float& right) {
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

}  // namespace
#endif

void addVoicesToStereo(const SummedVoice* voices, int count, float* left, float* right, int length) {
  int done = 0;
#if defined(__SSE2__)
  // Two voices a pass, four samples at a time: the sums are read and written
  // once for both.
  done = length / 4 * 4;
  for (int k = 0; k < count; k += 2) {
    const WideVoice first(voices[k]);
    if (k + 1 < count) {
      const WideVoice second(voices[k + 1]);
      for (int i = 0; i < done; i += 4) {
        __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        first.add(i, l, r);
        second.add(i, l, r);
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
      }
    } else {
      for (int i = 0; i < done; i += 4) {
        __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        first.add(i, l, r);
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
      }
    }
  }
#endif
  for (int i = done; i < length; ++i) {
    for (int k = 0; k < count; ++k) addVoiceSample(voices[k], i, left[i], right[i]);
  }
}

}  // namespace lumo::engine
