/*
 * Turns a rendered signal into a windowed dB spectrum and reads it back: spectrumDb makes the
 * bins, peakDb and worstInharmonicDb scan them by frequency through binFrequency, and
 * zeroCrossingFrequency measures pitch straight from the samples.
 */
#include "OscillatorTestSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace lumo::test {

std::vector<float> spectrumDb(const std::vector<float>& signal, int order) {
  const int size = 1 << order;
  // Twice the FFT size, because JUCE's frequency-only transform works in place on 2 * size floats.
  std::vector<float> buffer(static_cast<size_t>(2 * size), 0.0f);
  // Takes the last size samples, so the signal must hold at least that many or the unsigned
  // subtraction wraps.
  const size_t start = signal.size() - static_cast<size_t>(size);
  const double pi = 3.14159265358979323846;
  double windowSum = 0.0;
  for (int i = 0; i < size; ++i) {
    const double u = 2.0 * pi * i / size;
    const double w = 0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
    windowSum += w;
    buffer[static_cast<size_t>(i)] = static_cast<float>(signal[start + static_cast<size_t>(i)] * w);
  }
  juce::dsp::FFT fft(order);
  fft.performFrequencyOnlyForwardTransform(buffer.data());
  std::vector<float> db(static_cast<size_t>(size / 2));
  for (int i = 0; i < size / 2; ++i) {
    // Doubling and dividing by the window's sum gives a sinusoid's peak amplitude, so a sine of
    // amplitude 1 on a bin reads about 0 dB; the 1e-12 floor keeps an empty bin at -240 dB instead
    // of minus infinity.
    const double amplitude = 2.0 * buffer[static_cast<size_t>(i)] / windowSum;
    db[static_cast<size_t>(i)] = static_cast<float>(20.0 * std::log10(amplitude + 1e-12));
  }
  return db;
}

float peakDb(const std::vector<float>& db, int order, double sampleRate, double fromHz, double toHz) {
  float best = -400.0f;
  for (size_t i = 0; i < db.size(); ++i) {
    const double f = binFrequency(static_cast<int>(i), order, sampleRate);
    if (f >= fromHz && f <= toHz) best = std::max(best, db[i]);
  }
  return best;
}

float worstInharmonicDb(const std::vector<float>& db, int order, double sampleRate, double fundamental,
                        double limitHz, double marginHz) {
  float worst = -400.0f;
  for (size_t i = 1; i < db.size(); ++i) {
    const double f = binFrequency(static_cast<int>(i), order, sampleRate);
    if (f > limitHz) break;
    // This is the harmonic nearest f: with fundamental 440 and margin 20, a bin at 870 Hz rounds
    // to 880 and is skipped.
    const double nearest = std::round(f / fundamental) * fundamental;
    if (std::fabs(f - nearest) <= marginHz) continue;
    if (f < marginHz) continue;  // DC and the window's skirt around it
    worst = std::max(worst, db[i]);
  }
  return worst;
}

double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate, int skip) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = static_cast<size_t>(skip) + 1; i < signal.size(); ++i) {
    const float a = signal[i - 1], b = signal[i];
    if (a < 0.0f && b >= 0.0f) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * sampleRate / (last - first);
}

}  // namespace lumo::test
