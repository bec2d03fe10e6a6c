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

// The builds of the sample loop: eight lanes per vector (AVX-512), four (AVX2
// with FMA) or two (SSE2). Best picks the widest the processor runs.
enum class LadderBuild { Best, Wide, Medium, Narrow };
bool ladderBuildAvailable(LadderBuild build);

// The order of the feedback's arithmetic: Folded takes the last stage's
// output straight from the arctangent's terms, Staged from the first stage's
// input after the feedback (one multiply-add later; three operations fewer a
// sub-step). The same filter; the rounding differs. Best is Staged in every
// build (see runLadderGroups).
enum class FeedbackOrder { Best, Folded, Staged };

// A serial sequence the kernel runs beside its lanes, in the time their
// feedback waits: the logistic sequence x <- gain x (1 - x) (the ladder's
// noise), `count` values into out[0..count), spread over the samples. The
// edges are not checked on the way but counted (see LogisticSequence::fill):
// when `outside` is not 0 afterwards, the values are not the sequence's.
struct SideSequence {
  double x = 0.0;     // in: the state; out: the state after the last value
  double gain = 0.0;  // 4 g
  double* out = nullptr;
  int count = 0;
  int outside = 0;
};

// Runs `count` samples of one group: four sub-steps per sample, each with the
// arctangent feedback and the four stages in series; the output sample is half
// the sum of the four sub-step outputs. A build the processor lacks falls
// back to the narrow one. Only the first `lanes` lanes need to be right:
// lanes past them may be skipped (their samples and state are then left as
// they were).
void runLadderLanes(LaneState& state, LaneSample* samples, int count, LadderBuild build = LadderBuild::Best,
                    int lanes = kLanes, FeedbackOrder order = FeedbackOrder::Best);

// Runs `count` samples of several groups, each with its own state and samples;
// the same samples as one runLadderLanes per group, in less time. Only the
// first `lastLanes` lanes of the last group need to be right.
// A side sequence, when given, is run to its end as well.
void runLadderGroups(LaneState* states, LaneSample* const* samples, int groups, int count,
                     LadderBuild build = LadderBuild::Best, int lastLanes = kLanes,
                     FeedbackOrder order = FeedbackOrder::Best, SideSequence* side = nullptr);

}  // namespace lumo::engine::ladder
