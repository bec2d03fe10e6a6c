#pragma once
// The three random sources of an oscillator bank, each shared by its voices:
// a logistic map for restart phases and dither, a slower logistic map for the
// period jitter, and a linear congruential sequence for the pitch drift.

#include <cstdint>

namespace lumo::engine::osc {

// z <- gain * 4 z (1 - z), kept off the fixed points 0 and 1.
class LogisticSource {
 public:
  void reset(double start, double gain) {
    z_ = start;
    gain_ = gain;
  }
  double step() {
    z_ = gain_ * 4.0 * z_ * (1.0 - z_);
    if (z_ == 0.0) z_ = 0.000001;
    if (z_ == 1.0) z_ = 0.999999;
    return z_;
  }
  double value() const { return z_; }

 private:
  double z_ = 0.1;
  double gain_ = 0.999;
};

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
