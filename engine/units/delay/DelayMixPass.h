#pragma once
// One side of a steady block of the stereo delay, once its reads are taken:
// what goes back into the line and what the side gives out.

namespace lumo::engine {

// back[i] = in[i] + read[i] x feedback (below 1e-37 in size: 0) and
// out[i] = read[i] x wet + (1 - wet) x in[i]. `read` and `back` lie apart
// from in and out; out may be in. Sixteen samples at a time where the
// processor has AVX-512, the same samples bit for bit as delayMixPassPlain.
void delayMixPass(const float* in, const float* read, float feedback, float wet, float* back, float* out, int count);
// One sample at a time (what the wide form is checked against).
void delayMixPassPlain(const float* in, const float* read, float feedback, float wet, float* back, float* out,
                       int count);

}  // namespace lumo::engine
