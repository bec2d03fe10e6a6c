#pragma once
// Tuning of the ladder filter: for a cutoff fc (Hz) and an emphasis E (0..4)
// the three tables give the tuned cutoff the one-pole stages are set to, the
// scale of the feedback and the gain in front of the ladder. Each table holds
// nine rows (emphasis 0, 0.5, ..., 4) of 40 points; points 0..37 stand for
// 10..100 Hz in steps of 10, 100..1000 Hz in steps of 100 and 1..20 kHz in
// steps of 1000; points 38 and 39 are unused.

#include "engine/dsp/MathConstants.h"

namespace lumo::engine::ladder {

constexpr int kTuningRows = 9;
constexpr int kTuningPoints = 40;
constexpr int kUsedTuningPoints = 38;

using TuningRows = float[kTuningRows][kTuningPoints];

extern const TuningRows& kCutoffTuning;  // Hz
extern const TuningRows& kFeedbackScale;
extern const TuningRows& kInputGain;

// The rows for one emphasis: feedback scale and input gain read the single
// row of the emphasis band; the cutoff tuning blends the rows of the band and
// the band above, w x row k + (1 - w) x row k+1 with w = ((k + 1) x 0.5 - E) x 2.
struct EmphasisRows {
  const float* feedback = nullptr;
  const float* gain = nullptr;
  float cutoff[kUsedTuningPoints] = {};  // Hz
};

// E must lie within 0..4 (the filter limits it before calling).
void rowsForEmphasis(float emphasis, EmphasisRows& rows);

// The three values at one cutoff.
struct TunedValues {
  float inputGain;      // G
  float feedbackScale;  // scale of the feedback before E / G
  float cutoffRadians;  // W, radians per second
};

// Below 10 Hz no table is read (G = 1, scale 1, W = 2 pi fc); above 19999 Hz
// the tables are read at 19999 Hz. Linear between the points.
inline TunedValues lookupTuning(float fc, const EmphasisRows& rows) {
  constexpr float kTwoPiFloat = static_cast<float>(kTwoPi);
  if (!(fc >= 10.0f)) return {1.0f, 1.0f, kTwoPiFloat * fc};
  if (fc > 19999.0f) fc = 19999.0f;

  float q;
  int base;
  if (fc < 100.0f) {
    q = fc * 0.1f;
    base = -1;
  } else if (fc < 1000.0f) {
    q = fc * 0.01f;
    base = 8;
  } else if (fc < 10000.0f) {
    q = fc * 0.001f;
    base = 17;
  } else {
    q = fc * 0.001f - 10.0f;
    base = 27;
  }
  const int n = static_cast<int>(q);
  const float f = q - static_cast<float>(n);
  int p = n + base;
  // Rounding at a decade boundary can only move q by one ulp; the clamp keeps
  // the pair of points inside the used part of the rows whatever happens.
  if (p < 0) p = 0;
  if (p > kUsedTuningPoints - 2) p = kUsedTuningPoints - 2;

  auto at = [p, f](const float* row) { return (1.0f - f) * row[p] + f * row[p + 1]; };
  return {at(rows.gain), at(rows.feedback), at(rows.cutoff) * kTwoPiFloat};
}

}  // namespace lumo::engine::ladder
