#pragma once
// The sample loop of the ladder filter for a group of voices side by side:
// each lane of a group is one voice, so the sixteen one-pole updates and the
// four arctangents of a sample run for all lanes at once. The caller prepares
// the per-sample inputs and coefficients of every lane, the kernel only runs
// the ladder.

namespace lumo::engine::ladder {

constexpr int kLanes = 8;

// Per-sample inputs of one group, one value per lane. The kernel replaces
// `input` by the output sample.
struct alignas(64) LaneSample {
  double input[kLanes];     // x0: audio input plus noise and control leak
  double gain[kLanes];      // G
  double feedback[kLanes];  // K
  double b[kLanes];         // one-pole coefficient b = 1 - 8 fs / W
  double g[kLanes];         // one-pole coefficient g = 1 / (2 - b)
};

// Ladder state of one group: previous input u and output y of each of the four
// stages, and the two previous inputs of the sub-step interpolation.
struct alignas(64) LaneState {
  double u[4][kLanes];
  double y[4][kLanes];
  double x1[kLanes];
  double x2[kLanes];
};

// Runs `count` samples of one group: four sub-steps per sample, each with the
// arctangent feedback and the four stages in series; the output sample is half
// the sum of the four sub-step outputs.
void runLadderLanes(LaneState& state, LaneSample* samples, int count);

}  // namespace lumo::engine::ladder
