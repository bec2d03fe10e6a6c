#pragma once
// The geometry of a motion curve and the rules the curve editor's tools
// write with. A curve holds 384 points; point i lies at model x
// (i - 191) / 191 and a model x in -1..1 addresses point int((x + 1) x 191).
// Every rule writes only inside the curve, whatever x it is given.

#include <algorithm>
#include <cstdint>

namespace lumo::editor::curves {

inline constexpr int kPoints = 384;
inline constexpr int kLastPoint = kPoints - 1;
inline constexpr int kTracks = 4;

// The id of track t's parameter of one kind, from track 0's id: the four
// tracks' parameters lie 12 ids apart.
inline constexpr int kTrackIdStride = 12;
constexpr int trackParameter(int firstTrackId, int track) { return firstTrackId + kTrackIdStride * track; }
// The track (0..3) an id of that kind belongs to; -1 for none.
int trackOfParameter(int id, int firstTrackId);

// The point a model x addresses, held to the curve.
int indexOf(float x);
// The model x of point i.
float xOf(int index);

// The quantise choice of a track (its parameter's value: 1 "1/16" .. 7) as
// divisions: 16, 12, 8, 6, 4, 3, 2; 0 for "Off" and anything else.
int divisionsOf(float choice);
// Points per step: 48 / divisions, 1 without quantisation.
int stepOf(int divisions);
// The value shown at point i of a curve quantised in steps of `step` points.
float quantisedAt(const float* curve, int index, int step);
// A loop marker moved up to the next multiple of 1 / (4 x divisions); kept
// as it is without quantisation.
float snapMarker(float marker, int divisions);

// Straight line from (xa, ya) to (xb, yb), xa < xb: ya, ya + s, ya + 2s ...
// with s the rise per point, into points int(a) .. int(b) + 1 (one point
// past the right end) where a, b are the two x as fractional points.
// Nothing when xa = xb.
void lineRule(float* out, float xa, float ya, float xb, float yb);
// out[i] = amplitude x (1 - e^(-k (i - l) / (h - l))) / (1 - e^(-k)) for
// i = l..h: a rise from 0 at l to the amplitude at h.
void exponentialRule(float* out, int l, int h, float amplitude, float steepness);
// One full period of a sine over l..h with the given amplitude.
void sineRule(float* out, int l, int h, float amplitude);
// -amplitude over the first half of l..h, +amplitude over the rest.
void squareRule(float* out, int l, int h, float amplitude);
// out[i] = curve[i] + seed x 1e-10 x amplitude, the seed read as a signed
// 32-bit number and stepped (seed x 196314165 + 907633515) after each point.
void noiseRule(float* out, const float* curve, int l, int h, float amplitude, std::uint32_t& seed);

// The voices' play trails of one track: 32 rows (one per voice) of the
// last 10 play positions, newest first. For every sounding voice (a first
// position of -1, or a row all 0, is a silent voice): start(p) at the
// newest position, then for each older position p' either jump(p') when
// the play position wrapped (p' > p) or line(i) for i from p down to p',
// and dim() after each step.
inline constexpr int kVoices = 32;
inline constexpr int kTrailLength = 10;
template <typename Start, typename Jump, typename Line, typename Dim>
void walkTrails(const float* history, Start start, Jump jump, Line line, Dim dim) {
  if (history == nullptr) return;
  for (int v = 0; v < kVoices; ++v) {
    const float* row = history + v * kTrailLength;
    if (!(row[0] >= 0.0f) || std::all_of(row, row + kTrailLength, [](float p) { return p == 0.0f; })) continue;
    int p = std::min(static_cast<int>(row[0]), kLastPoint);
    start(p);
    for (int k = 1; k < kTrailLength; ++k) {
      if (!(row[k] >= 0.0f)) break;
      const int older = std::min(static_cast<int>(row[k]), kLastPoint);
      if (older > p) {
        jump(older);
      } else {
        for (int i = p; i >= older; --i) line(i);
      }
      dim();
      p = older;
    }
  }
}

}  // namespace lumo::editor::curves
