#include "engine/units/oscillator/BandLimitedStepDesign.h"

#include <cmath>
#include "engine/dsp/MathConstants.h"

namespace lumo::engine::step {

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
  constexpr double pi = lumo::engine::kPi;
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

}  // namespace lumo::engine::step
