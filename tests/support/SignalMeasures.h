#pragma once
// Measures of rendered signals the tests share: level, and the frequency at
// which a track (a waveform, or a measure taken every few milliseconds)
// swings around its mean.

#include <cmath>
#include <cstddef>
#include <vector>

namespace lumo::testing {

inline double rms(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

// Frequency of a track sampled `rate` times per second, from its upward
// crossings of the mean (linearly interpolated). A crossing counts once the
// track has been below the mean by a quarter of its deviation, so small
// ripples do not count. 0 with fewer than two crossings.
inline double crossingFrequency(const std::vector<double>& track, double rate) {
  if (track.empty()) return 0.0;
  double mean = 0.0, square = 0.0;
  for (double v : track) mean += v;
  mean /= double(track.size());
  for (double v : track) square += (v - mean) * (v - mean);
  const double hysteresis = 0.25 * std::sqrt(square / double(track.size()));
  double first = -1.0, last = -1.0;
  int crossings = 0;
  bool armed = false;
  for (std::size_t i = 1; i < track.size(); ++i) {
    const double a = track[i - 1] - mean, b = track[i] - mean;
    if (b < -hysteresis) armed = true;
    if (armed && a < 0.0 && b >= 0.0) {
      const double at = double(i - 1) + a / (a - b);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
      armed = false;
    }
  }
  return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0.0;
}

}  // namespace lumo::testing
