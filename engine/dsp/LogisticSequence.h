#pragma once
// The logistic sequence x <- 4 g x (1 - x): cheap, deterministic chaos in
// 0..1 for random voice choice, detune, drift, restart phases and noise. A
// gain g below 1 keeps it inside 0..1 by itself; at 1 it can hit the fixed
// points 1 and 0, so a step that lands on 0 or below (or on no number) goes
// on from 0.000001 and one that lands on 1 or above from 0.999999.

namespace lumo::engine {

class LogisticSequence {
 public:
  static constexpr double kDefaultStart = 0.1;
  static constexpr double kDefaultGain = 0.9999999;

  LogisticSequence() = default;
  LogisticSequence(double start, double gain) : x_(start), gain_(gain) {}

  void reset(double start = kDefaultStart, double gain = kDefaultGain) {
    x_ = start;
    gain_ = gain;
  }

  double step() {
    double x = 4.0 * gain_ * x_ * (1.0 - x_);
    if (!(x > 0.0))
      x = 0.000001;
    else if (x >= 1.0)
      x = 0.999999;
    x_ = x;
    return x;
  }

  // The next count values, as count calls of step() give them, into
  // out[0], out[stride], ... The sequence runs first without the checks for
  // the edges, which otherwise wait on every step; they are counted beside
  // it, and only when a step left 0..1 is the run made again step by step.
  void fill(double* out, int count, int stride = 1) {
    const double gain = 4.0 * gain_;
    double x = x_;
    int outside = 0;
    for (int i = 0; i < count; ++i) {
      x = gain * x * (1.0 - x);
      out[i * stride] = x;
      outside += !(x > 0.0) | (x >= 1.0);
    }
    if (outside == 0) {
      x_ = x;
      return;
    }
    for (int i = 0; i < count; ++i) out[i * stride] = step();
  }

  double value() const { return x_; }
  double gain() const { return gain_; }

 private:
  double x_ = kDefaultStart;
  double gain_ = kDefaultGain;
};

}  // namespace lumo::engine
