/*
 * Generates test noise, finds the first sample over a level, and measures spectra for the effect
 * tests. averagedPowerSpectrum returns one power value per bin below Nyquist, and peakFrequency
 * and spectralCentroid read that array back. Both readers must be given the same order as the
 * spectrum and a sample rate, and they map bin i to i times the rate over 2^order Hz.
 */
#include "EffectsTestSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>

namespace lumo::test {

std::vector<float> whiteNoise(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(length);
  for (float& s : x) s = uniform(random);
  return x;
}

long firstAbove(const std::vector<float>& x, float level, std::size_t from) {
  for (std::size_t i = from; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return long(i);
  return -1;
}

std::vector<double> averagedPowerSpectrum(const std::vector<float>& x, int order) {
  const std::size_t size = std::size_t(1) << order;
  std::vector<double> power(size / 2, 0.0);
  // The buffer is twice the FFT size because JUCE's frequency-only transform works in place and
  // needs that room.
  std::vector<float> buffer(2 * size);
  juce::dsp::FFT fft(order);
  int frames = 0;
  // Frames hop by half their length. With 4096 samples and order 10, frames start at 0, 512 and so
  // on up to 3072, which gives 7 frames. A signal shorter than one frame gives none.
  for (std::size_t start = 0; start + size <= x.size(); start += size / 2, ++frames) {
    for (std::size_t i = 0; i < size; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(size));
      buffer[i] = float(x[start + i] * w);
    }
    std::fill(buffer.begin() + long(size), buffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform(buffer.data());
    for (std::size_t i = 0; i < size / 2; ++i) power[i] += double(buffer[i]) * buffer[i];
  }
  // With zero frames the divisor is 1, so the result stays all zeros.
  for (double& p : power) p /= frames > 0 ? frames : 1;
  return power;
}

namespace {
// For order 10 at 44100 Hz, bin 10 is 10 * 44100 / 1024, about 430.7 Hz.
double binHz(std::size_t bin, int order, double sampleRate) { return double(bin) * sampleRate / double(1 << order); }
}  // namespace

double peakFrequency(const std::vector<double>& power, int order, double sampleRate, double fromHz, double toHz) {
  // best starts below any power, so the first bin in range wins even at zero power. The result is
  // 0 Hz when no bin falls in range.
  double best = -1.0, at = 0.0;
  for (std::size_t i = 0; i < power.size(); ++i) {
    const double f = binHz(i, order, sampleRate);
    if (f >= fromHz && f <= toHz && power[i] > best) {
      best = power[i];
      at = f;
    }
  }
  return at;
}

double spectralCentroid(const std::vector<double>& power, int order, double sampleRate, double fromHz, double toHz) {
  double weighted = 0.0, total = 0.0;
  for (std::size_t i = 0; i < power.size(); ++i) {
    const double f = binHz(i, order, sampleRate);
    if (f < fromHz || f > toHz) continue;
    weighted += f * power[i];
    total += power[i];
  }
  // The result is 0 when the range holds no power.
  return total > 0.0 ? weighted / total : 0.0;
}

}  // namespace lumo::test
