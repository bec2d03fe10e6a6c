#pragma once
// Peak, RMS and finiteness of rendered audio, per channel.

#include <vector>

namespace lumo::host {

struct ChannelStats {
  double peak = 0.0;  // largest absolute finite sample
  double rms = 0.0;   // over the finite samples
  long nonFinite = 0; // NaN or infinite samples
};

ChannelStats measure(const std::vector<float>& samples);

}  // namespace lumo::host
