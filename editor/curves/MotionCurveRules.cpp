/*
 * Implements the curve geometry and the tools' rules: conversions between model x and point index,
 * quantisation by step, marker snapping, and rules that fill a span of an output curve. Each rule
 * first clips its span to 0..kLastPoint through holdSpan. The shape values, however, are computed
 * from the unclipped ends, so a clipped span still shows the matching part of the whole shape.
 */
#include "editor/curves/MotionCurveRules.h"

#include <algorithm>
#include <cmath>

namespace lumo::editor::curves {

namespace {
constexpr float kPointsPerUnit = 191.0f;
constexpr double kTwoPi = 6.283185307179586;

// The span l..h held to the curve; false when nothing of it lies inside.
bool holdSpan(int& l, int& h) {
  l = std::max(l, 0);
  h = std::min(h, kLastPoint);
  return l <= h;
}
}  // namespace

int trackOfParameter(int id, int firstTrackId) {
  // A linear search over the four tracks' ids.
  for (int t = 0; t < kTracks; ++t)
    if (id == trackParameter(firstTrackId, t)) return t;
  return -1;
}

int indexOf(float x) {
  const float position = (x + 1.0f) * kPointsPerUnit;
  // Negative or NaN positions go to point 0 and high ones to kLastPoint. For example, x = 0 gives
  // 191 and x = 1 gives 382.
  if (!(position > 0.0f)) return 0;  // also NaN
  return std::min(static_cast<int>(position), kLastPoint);
}

float xOf(int index) { return static_cast<float>(index - 191) / kPointsPerUnit; }

int divisionsOf(float choice) {
  static constexpr int kDivisions[8] = {0, 16, 12, 8, 6, 4, 3, 2};
  // The choice is truncated, so 2.7 reads as 2 (12 divisions). Anything outside 0..8, or NaN,
  // means no quantisation.
  if (!(choice >= 0.0f && choice < 8.0f)) return 0;
  return kDivisions[static_cast<int>(choice)];
}

// For example, 16 divisions give 3 points per step, and 2 divisions give 24.
int stepOf(int divisions) { return divisions > 0 ? 48 / divisions : 1; }

float quantisedAt(const float* curve, int index, int step) {
  const int i = std::clamp(index, 0, kLastPoint);
  const int g = std::max(1, step);
  // The index is rounded down to its step's first point: with step 6, index 17 reads point 12.
  return curve[(i / g) * g];
}

float snapMarker(float marker, int divisions) {
  if (divisions <= 0) return marker;
  const float grid = 4.0f * static_cast<float>(divisions);
  // The marker is rounded up to the grid. With 4 divisions the grid is 1/16, so 0.1 becomes 0.125
  // and -0.1 becomes -0.0625.
  return std::ceil(marker * grid) / grid;
}

void lineRule(float* out, float xa, float ya, float xb, float yb) {
  if (!(xa < xb)) return;
  const float a = (xa + 1.0f) * kPointsPerUnit;
  const float b = (xb + 1.0f) * kPointsPerUnit;
  const float s = (yb - ya) / (b - a);
  const int first = static_cast<int>(a);
  int l = first;
  int h = static_cast<int>(b) + 1;
  if (!holdSpan(l, h)) return;
  for (int i = l; i <= h; ++i) out[i] = ya + static_cast<float>(i - first) * s;
}

void exponentialRule(float* out, int l, int h, float amplitude, float steepness) {
  const int from = l;
  const int span = h - l;
  if (!holdSpan(l, h)) return;
  const double k = steepness;
  const double norm = 1.0 - std::exp(-k);
  for (int i = l; i <= h; ++i) {
    // A span of a single point gives u = 0 for that point.
    const double u = span > 0 ? static_cast<double>(i - from) / span : 0.0;
    // A steepness of 0 makes norm 0, and the rise becomes a straight line.
    const double shape = norm != 0.0 ? (1.0 - std::exp(-k * u)) / norm : u;
    out[i] = static_cast<float>(amplitude * shape);
  }
}

void sineRule(float* out, int l, int h, float amplitude) {
  const int from = l;
  // An empty span (h = l) gives step 0 and writes a single 0.
  const double step = h > l ? kTwoPi / (h - l) : 0.0;
  if (!holdSpan(l, h)) return;
  for (int i = l; i <= h; ++i) out[i] = static_cast<float>(std::sin(step * (i - from)) * amplitude);
}

void squareRule(float* out, int l, int h, float amplitude) {
  const float middle = static_cast<float>(l) + static_cast<float>(h - l) * 0.5f;
  if (!holdSpan(l, h)) return;
  // The middle is taken from the unclipped span.
  for (int i = l; i <= h; ++i) out[i] = static_cast<float>(i) < middle ? -amplitude : amplitude;
}

void noiseRule(float* out, const float* curve, int l, int h, float amplitude, std::uint32_t& seed) {
  if (!holdSpan(l, h)) return;
  for (int i = l; i <= h; ++i) {
    const double jitter = static_cast<double>(static_cast<std::int32_t>(seed)) * 1e-10 * amplitude;
    out[i] = static_cast<float>(curve[i] + jitter);
    // The seed steps once for each point written, and the caller keeps it between calls through
    // the reference.
    seed = seed * 196314165u + 907633515u;
  }
}

}  // namespace lumo::editor::curves
