#pragma once
// The pitch drift of an oscillator bank, shared by its voices. (Its other
// random sources, for restart phases and dither and for the period jitter,
// are logistic sequences of engine/dsp.)

#include <cstdint>

namespace lumo::engine::osc {

// Slowly wandering pitch offset: a smoothed white sequence.
class DriftSource {
 public:
  void reset() {
    n_ = 0;
    value_ = 0.0f;
  }
  // Advances one step and returns the smoothed value d.
  float step(float smoothing) {
    n_ = n_ * 296314169u + 970633518u;  // wraps modulo 2^32
    const float u = static_cast<float>(static_cast<int32_t>(n_)) / 2147483648.0f;
    value_ -= (value_ + u) * smoothing;
    return value_;
  }

 private:
  uint32_t n_ = 0;
  float value_ = 0.0f;
};

}  // namespace lumo::engine::osc
