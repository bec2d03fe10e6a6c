/*
 * Scans a channel once, counting NaN and infinite samples apart and taking the peak and RMS from
 * the finite samples only.
 */
#include "tools/testhost/AudioStats.h"

#include <algorithm>
#include <cmath>

namespace lumo::host {

ChannelStats measure(const std::vector<float>& samples) {
  ChannelStats stats;
  double sumSquares = 0.0;
  long finite = 0;
  for (const float s : samples) {
    if (!std::isfinite(s)) {
      ++stats.nonFinite;
      continue;
    }
    const double v = s;
    stats.peak = std::max(stats.peak, std::fabs(v));
    sumSquares += v * v;
    ++finite;
  }
  // An empty or all-non-finite channel gives an RMS of 0 instead of dividing by zero.
  stats.rms = finite > 0 ? std::sqrt(sumSquares / static_cast<double>(finite)) : 0.0;
  return stats;
}

}  // namespace lumo::host
