#pragma once
// Small helpers shared by the filter and amplifier tests: a signal source
// that owns its buffer, and sample generators.

#include <cmath>
#include <vector>

#include "engine/dsp/SignalPort.h"

namespace filtertest {

constexpr int kBlock = 44;
constexpr int kHistory = 9;
constexpr double kRate = 44100.0;

// A port over its own buffer of history + block samples.
struct Source {
  std::vector<float> buffer = std::vector<float>(kHistory + kBlock, 0.0f);
  SignalPort port;

  explicit Source(int controlFlag = 0, int sharedFlag = 0) {
    port.controlFlag = controlFlag;
    port.sharedFlag = sharedFlag;
    port.samples = buffer.data() + kHistory;
    port.historyLength = kHistory;
    port.blockLength = kBlock;
  }
  float* samples() { return port.samples; }
  void fill(float value) {
    for (int i = 0; i < kBlock; ++i) port.samples[i] = value;
  }
};

// Sine generator that keeps its phase across blocks.
struct Sine {
  double frequency;
  double amplitude;
  double phase = 0.0;
  void fill(float* out, int n = kBlock) {
    for (int i = 0; i < n; ++i) {
      out[i] = static_cast<float>(amplitude * std::sin(phase));
      phase += 2.0 * M_PI * frequency / kRate;
    }
  }
};

inline bool allFinite(const float* x, int n = kBlock) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

}  // namespace filtertest
