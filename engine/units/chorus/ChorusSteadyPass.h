#pragma once
// A pass of the chorus whose smoothers hold (the usual case: settings at
// rest), in one sweep sixteen samples at a time with AVX-512: each tap's
// delay, the line's reads at it, the sides' sums and the mix, kept in
// registers instead of arrays, the same samples bit for bit.

#include "engine/dsp/DelayLine.h"

struct ChorusSteadyPass {
  const float* inLeft;
  const float* inRight;
  float* outLeft;  // may be inLeft
  float* outRight;  // may be inRight
  const float* sum;  // the mono sum the line takes
  int taps;
  // Sample i reads tap t at factors[t][i - 1] x baseDelay + the side's
  // offset of sample i - 1; sample 0 at firstFactors[t] and firstOffsets.
  const float* factors[3];
  float firstFactors[3];
  float baseDelay;  // ms
  // The offsets of sample i: (spreadSine[i] + 1) x spread on the left,
  // spread - spread x spreadSine[i] on the right.
  const float* spreadSine;
  float spread;  // ms
  float firstOffsets[2];  // left, right
  float wet, dry;
  int count;  // at most 64
};

// Renders the pass (writing the line) where CDelayLine::widestReads() and
// the line can be read straight; else false, and nothing written.
bool renderSteadyPassWidest(CDelayLine& line, const ChorusSteadyPass& pass);
