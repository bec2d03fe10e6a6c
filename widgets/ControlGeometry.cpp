#include "widgets/ControlGeometry.h"

#include <algorithm>
#include <cmath>

namespace controls {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

int frameForValue(int count, float value) {
  if (count <= 0) return 0;
  const int frame = static_cast<int>(static_cast<float>(count) * value);
  return std::clamp(frame, 0, count - 1);
}

float valueFromPointer(const KnobPivot& pivot, bool relative, int x, int y, float reference, float relativeOffset,
                       bool wrapAllowed, float current) {
  const double dx = x - pivot.centreX;
  const double dy = y - pivot.centreY;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) return current;
  double a = std::acos(dy / length);
  if (dx / length <= 0.0) a = kTwoPi - a;
  while (a < 0.0) a += kTwoPi;
  // Clockwise from straight down: left pi/2, up pi, right 3 pi/2.
  const double l = kTwoPi - a;
  float p;
  if (relative) {
    p = static_cast<float>(std::clamp(l, 0.0, kTwoPi) / kTwoPi);
  } else {
    const double clamped = std::clamp(l, static_cast<double>(pivot.startAngle), static_cast<double>(pivot.endAngle));
    p = static_cast<float>((clamped - pivot.startAngle) / (pivot.endAngle - pivot.startAngle));
  }
  if (reference <= -0.5f) return p;
  if (relative) {
    p -= relativeOffset;
    if (p < 0.0f) p += 1.0f;
    else if (p > 1.0f) p -= 1.0f;
  }
  if (!wrapAllowed) {
    if (reference > 0.9f && p < 0.3f) p = reference;
    if (reference < 0.1f && p > 0.7f) return reference;
  }
  return p;
}

int doubleKnobFrame(int count, float coarse, float fine) {
  if (count <= 0) return 0;
  const double position = (count - 1) * (coarse + (fine - 0.5) * 2.0 * 0.04);
  return std::clamp(static_cast<int>(std::round(position)), 0, count - 1);
}

int sliderPosition(int steps, int travel, float value) {
  if (steps > 0) {
    const int index = std::clamp(static_cast<int>(static_cast<float>(steps) * value), 0, steps - 1);
    // A stepped slider has at least two stops.
    const int last = std::max(1, steps - 1);
    return static_cast<int>((1.0 - static_cast<double>(index) / last) * travel);
  }
  return static_cast<int>((1.0 - std::clamp(value, 0.0f, 1.0f)) * travel);
}

int keyIndexAt(int x, int y) {
  static constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
  // Black keys by band: C#, D#, (E-F gap), F#, G#, A#; the B-C gap after.
  static constexpr int kBlackSemitones[6] = {1, 3, -1, 6, 8, 10};
  const int a = x + 99;  // the keyboard starts three white keys into an octave
  if (a < 0) return -1;
  const int octave = a / 231;
  const int r = a % 231;
  if (octave > 4) return -1;
  int semitone;
  if (y > 115) {
    semitone = kWhiteSemitones[std::min(6, r / 33)];
  } else {
    const int band = (r - 20) / 33;  // truncated toward zero: the C# band is 53 pixels wide
    if (band < 0 || band > 5 || kBlackSemitones[band] < 0) return -1;
    semitone = kBlackSemitones[band];
  }
  return 12 * octave + semitone;
}

}  // namespace controls

