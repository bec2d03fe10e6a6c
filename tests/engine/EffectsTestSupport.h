#pragma once
// Signals and measurements for the master-bus effects' tests: impulses,
// white noise, echo positions, and an averaged power spectrum.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumo::test {

inline std::vector<float> impulseAt(std::size_t length, std::size_t at, float height = 1.0f) {
  std::vector<float> x(length, 0.0f);
  if (at < length) x[at] = height;
  return x;
}

// Runs a stereo effect (render(inL, inR, outL, outR, count)) over the inputs
// in engine blocks of 44 samples.
template <class Effect>
void renderInBlocks(Effect& effect, const std::vector<float>& inLeft, const std::vector<float>& inRight,
                    std::vector<float>& outLeft, std::vector<float>& outRight) {
  constexpr std::size_t kBlock = 44;
  outLeft.assign(inLeft.size(), 0.0f);
  outRight.assign(inRight.size(), 0.0f);
  for (std::size_t at = 0; at < inLeft.size(); at += kBlock) {
    const int n = int(std::min(kBlock, inLeft.size() - at));
    effect.render(inLeft.data() + at, inRight.data() + at, outLeft.data() + at, outRight.data() + at, n);
  }
}

// Uniform white noise in -1..1 from a fixed seed.
std::vector<float> whiteNoise(std::size_t length, unsigned seed = 7);

// Index of the first sample at or after `from` whose magnitude exceeds `level`; -1 when none.
long firstAbove(const std::vector<float>& x, float level, std::size_t from = 0);

// Power spectrum (linear, per bin up to Nyquist) of 2^order-point Hann-windowed
// frames, averaged over every half-overlapping frame of the signal.
std::vector<double> averagedPowerSpectrum(const std::vector<float>& x, int order);

// Frequency of the strongest bin between fromHz and toHz.
double peakFrequency(const std::vector<double>& power, int order, double sampleRate, double fromHz, double toHz);

// Power-weighted mean frequency between fromHz and toHz.
double spectralCentroid(const std::vector<double>& power, int order, double sampleRate, double fromHz, double toHz);

}  // namespace lumo::test
