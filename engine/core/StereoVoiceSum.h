#pragma once
// The stereo sum of the voices: each voice's output, scaled by its spread
// gains and panned by its per-sample position p (left 1 - p, right p), is
// added into the left and right blocks, voice after voice.

namespace lumo::engine {

struct SummedVoice {
  const float* output;
  const float* positions;  // nullptr: the centre (0.5)
  float gainLeft;
  float gainRight;
};

// left[i] += out[i] * gainLeft * (1 - p[i]) and right[i] += out[i] * gainRight * p[i]
// for every voice in the order given; each sample sees the same additions in
// the same order as a loop over the voices would give it.
// allowWide false leaves out the AVX2 pass over eight samples where the
// processor has it (tests check both against a plain loop).
void addVoicesToStereo(const SummedVoice* voices, int count, float* left, float* right, int length,
                       bool allowWide = true);

}  // namespace lumo::engine
