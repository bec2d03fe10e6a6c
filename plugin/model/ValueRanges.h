#pragma once
// The range each parameter's value is held to where it enters the program
// record (host, state chunk, preset file, bank file, control map). A value
// outside it is not something the sound can be made of: a voice detune of
// 1e6 drives the output to enormous peaks.

#include <cmath>

namespace lumo::plugin {

struct ValueRange {
  float low = 0.0f;
  float high = 1.0f;
  // Raw choices (voice count, MIDI channel, matrix routing, curve
  // quantisation and destination, ...) keep their own rule for values
  // outside their list ("none", "all channels", "off") and are not held.
  bool held = true;
};

// The range of a parameter index; indices without a value are not held.
ValueRange valueRangeOf(int index);

// The value held to the index's range; not-a-number is returned unchanged
// (the record's readers replace it by the default sound's value).
inline float holdToRange(int index, float value) {
  const ValueRange range = valueRangeOf(index);
  if (!range.held || std::isnan(value)) return value;
  return value < range.low ? range.low : value > range.high ? range.high : value;
}

// A motion curve's points: the curve editor draws them in -1..1 and the
// recorder writes a parameter's value less one half. The engine plays a
// point times the curve's amount as a modulation source, and its inputs are
// made for sources in -1..1: a point of 100 drives a mixer level 10^2 too far.
constexpr ValueRange kCurvePointRange{-1.0f, 1.0f, true};

// A curve point held to its range; a point that is no finite number is 0,
// a point without data.
inline float holdCurvePoint(float point) {
  if (!std::isfinite(point)) return 0.0f;
  return point < kCurvePointRange.low ? kCurvePointRange.low
         : point > kCurvePointRange.high ? kCurvePointRange.high
                                         : point;
}

}  // namespace lumo::plugin
