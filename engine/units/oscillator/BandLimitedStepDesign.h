#pragma once
// How the band-limited steps are made: one design per sample-rate class and
// the running sum of its windowed sinc. The build runs these once
// (StepTableWriter) and compiles the tables into the library, so no process
// computes them at start-up; BandLimitedStep reads the written tables.

#include <cstdint>
#include <vector>

namespace lumo::engine::step {

struct StepDesign {
  int32_t oversampling;
  int32_t points;
  double cutoff;  // cycles per output sample
};

// One design per sample-rate class. The cut-off sits a little below Nyquist
// so that the top of the audible band is kept while the residue of each step
// is already far down where images would fold back; above 48 kHz the band
// of interest is a smaller part of the rate, so the cut-off moves lower.
constexpr int kClasses = 3;
constexpr StepDesign kDesigns[kClasses] = {
    {512, 16384, 0.45},   // up to 44.1 kHz
    {1024, 34950, 0.45},  // up to 48 kHz
    {2048, 40400, 0.40},  // above
};

// The step of a design: an even number of points from 0 to exactly 1.
std::vector<float> buildStep(const StepDesign& design);

// The tables the build wrote from kDesigns, in the same order.
extern const float* const kWrittenSteps[kClasses];
// The same values by tick phase: row p (ceil(points / OS) entries) holds points p, p + OS, ...
extern const float* const kWrittenStepsByPhase[kClasses];
extern const int32_t kWrittenStepPoints[kClasses];

}  // namespace lumo::engine::step
