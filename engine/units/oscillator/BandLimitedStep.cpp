#include "engine/units/oscillator/BandLimitedStep.h"

#include "engine/units/oscillator/BandLimitedStepDesign.h"

namespace lumo::engine {
namespace {

BandLimitedStep describe(int which) {
  const step::StepDesign& design = step::kDesigns[which];
  BandLimitedStep step;
  step.oversampling = design.oversampling;
  step.points = step::kWrittenStepPoints[which];
  step.span = step.points / step.oversampling;
  step.delay = step.span / 4;
  step.centre = step.points / 2;
  step.values = step::kWrittenSteps[which];
  step.byPhase = step::kWrittenStepsByPhase[which];
  step.rowLength = (step.points + step.oversampling - 1) / step.oversampling;
  return step;
}

const BandLimitedStep& table(int which) {
  static const BandLimitedStep tables[step::kClasses] = {describe(0), describe(1), describe(2)};
  return tables[which];
}

// Reads one value of every page of the written tables by phase, so that the pages
// are mapped here and never first touched by a render.
bool mapTables() {
  volatile float sink = 0.0f;
  constexpr int kFloatsPerPage = 4096 / sizeof(float);
  for (int k = 0; k < step::kClasses; ++k) {
    const int points = step::kWrittenStepPoints[k];
    const int os = step::kDesigns[k].oversampling;
    const int byPhase = os * ((points + os - 1) / os);
    // The render reads the steps by phase only (the table in order serves the reference path).
    const float* values = step::kWrittenStepsByPhase[k];
    for (int i = 0; i < byPhase; i += kFloatsPerPage) sink = sink + values[i];
    sink = sink + values[byPhase - 1];
  }
  return true;
}

}  // namespace

const BandLimitedStep& BandLimitedStep::forSampleRate(double sampleRate) {
  if (sampleRate <= 44100.0) return table(0);
  if (sampleRate <= 48000.0) return table(1);
  return table(2);
}

void BandLimitedStep::prepareAll() {
  static const bool mapped = mapTables();
  (void)mapped;
  table(0);
}

}  // namespace lumo::engine
