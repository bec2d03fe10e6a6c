#include "engine/units/oscillator/BandLimitedStep.h"

#include <cmath>
#include <vector>

namespace lumo::engine {
namespace {

struct StepDesign {
  int32_t oversampling;
  int32_t points;
  double cutoff;  // cycles per output sample
};

// One design per sample-rate class. The cut-off sits a little below Nyquist
// so that the top of the audible band is kept while the residue of each step
// is already far down where images would fold back; above 48 kHz the band
// of interest is a smaller part of the rate, so the cut-off moves lower.
constexpr StepDesign kUpTo44k{512, 16384, 0.45};
constexpr StepDesign kUpTo48k{1024, 34950, 0.45};
constexpr StepDesign kAbove48k{2048, 40400, 0.40};

// The step is the running sum of a Blackman-windowed sinc, normalised by its
// total so that the last point is exactly 1 (a step that ends off 1 would
// leave a small jump behind every edge). Blackman because its side lobes
// (-58 dB) keep the aliased residue under the oscillator's -50 dB goal with
// no parameter to tune, and its wider main lobe costs nothing here: the
// table spans 19-34 samples, long enough for a steep transition. The window
// and the sinc are symmetric about the centre point, so the step's midpoint
// lies exactly on the point the oscillator treats as the discontinuity.
std::vector<float> buildStep(const StepDesign& design) {
  const int32_t points = design.points & ~1;
  const double centre = points / 2;
  const double pi = 3.14159265358979323846;
  std::vector<double> impulse(static_cast<size_t>(points));
  double total = 0.0;
  for (int32_t i = 0; i < points; ++i) {
    const double x = (i - centre) / design.oversampling;  // in output samples
    const double sinc = x == 0.0 ? 2.0 * design.cutoff
                                 : std::sin(2.0 * pi * design.cutoff * x) / (pi * x);
    const double u = static_cast<double>(i) / points;
    const double window = 0.42 - 0.5 * std::cos(2.0 * pi * u) + 0.08 * std::cos(4.0 * pi * u);
    impulse[static_cast<size_t>(i)] = sinc * window;
    total += sinc * window;
  }
  std::vector<float> step(static_cast<size_t>(points));
  double sum = 0.0;
  for (int32_t i = 0; i < points; ++i) {
    sum += impulse[static_cast<size_t>(i)];
    step[static_cast<size_t>(i)] = static_cast<float>(sum / total);
  }
  step.back() = 1.0f;
  return step;
}

BandLimitedStep describe(const StepDesign& design, const std::vector<float>& values) {
  BandLimitedStep step;
  step.oversampling = design.oversampling;
  step.points = static_cast<int32_t>(values.size());
  step.span = step.points / step.oversampling;
  step.delay = step.span / 4;
  step.centre = step.points / 2;
  step.values = values.data();
  return step;
}

const BandLimitedStep& table(int which) {
  // Built once, on first use, and kept for the life of the process.
  static const std::vector<float> values44 = buildStep(kUpTo44k);
  static const std::vector<float> values48 = buildStep(kUpTo48k);
  static const std::vector<float> valuesHigh = buildStep(kAbove48k);
  static const BandLimitedStep tables[3] = {describe(kUpTo44k, values44),
                                            describe(kUpTo48k, values48),
                                            describe(kAbove48k, valuesHigh)};
  return tables[which];
}

}  // namespace

const BandLimitedStep& BandLimitedStep::forSampleRate(double sampleRate) {
  if (sampleRate <= 44100.0) return table(0);
  if (sampleRate <= 48000.0) return table(1);
  return table(2);
}

void BandLimitedStep::prepareAll() { table(0); }

}  // namespace lumo::engine
