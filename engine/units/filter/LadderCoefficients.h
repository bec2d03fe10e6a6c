#pragma once
// The per-sample coefficients of a group of ladder voices, computed side by
// side: the set-up gathers each voice's tuned values into its lane, and this
// turns them into the kernel's coefficients for all lanes at once. Every lane
// gets the same values, bit for bit, as one voice computed alone: the same
// operations in the same order, no fused multiply-adds.

#include "engine/units/filter/LadderKernel.h"

namespace lumo::engine::ladder {

// The tuned values of one sample of a group as the set-up gathered them, one
// value per lane.
struct alignas(32) LaneStage {
  float gain[kLanes];   // tuned input gain G
  float scale[kLanes];  // tuned scale of the feedback
  float w[kLanes];      // tuned cutoff W, radians per second
};

// What holds for a lane through the whole block.
struct LaneConstants {
  float emphasis[kLanes] = {};  // E after modulation; 0 leaves out the feedback
  // One bit per lane whose tuned values rest through the block: its stage
  // holds them at sample 0 only.
  unsigned resting = 0;
  // One bit per lane whose tuned values run on a straight line through the
  // block: its stage holds them at the first and the last sample, those
  // between are v0 + (v1 - v0) lineFractions[i].
  unsigned lines = 0;
  const float* lineFractions = nullptr;  // i / (count - 1), when a lane runs straight
};

// Writes the coefficients of `count` samples of the group from its stage: for
// each of the first `lanes` lanes G; K = scale E / G; b = 1 - 8 fs / W and
// g = W / (W + 8 fs) of the one-pole stages, sharing one division; and the
// inputs, which the set-up wrote voice by voice in rows: lane k's input of
// sample i at inputs[k * count + i] (one pass over the samples, each written
// whole, instead of one per voice). The lanes from `lanes` on up to the next
// of 2, 4 or 8 get zeros (inputs included), those past it are left as they
// were; returns that number of lanes written. The stage's resting and
// straight lanes may be filled in on the way. Every build gives the same
// values; one the processor lacks falls back to the narrow one.
int fillLaneSamples(LaneStage* stage, const LaneConstants& constants, int lanes, int count, double eightFs,
                    const double* inputs, LaneSample* samples, LadderBuild build = LadderBuild::Best);

}  // namespace lumo::engine::ladder
