// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/LadderKernel.h"

#include <cstring>

#include "engine/FastAtan.h"

namespace lumo::engine::ladder {
namespace {

// Every piece of vector code here is inlined into the build that runs it
// (always_inline): a helper compiled for another build would pass vectors
// differently.

// Vectors of two, four and eight doubles. (Declared here rather than from a
// template argument: GCC drops a vector_size that depends on one.)
using Lanes2 = double __attribute__((vector_size(2 * sizeof(double))));
using Lanes4 = double __attribute__((vector_size(4 * sizeof(double))));
using Lanes8 = double __attribute__((vector_size(8 * sizeof(double))));

// Runs `count` samples for the lanes starting at `first`, one vector wide.
template <typename Lanes>
__attribute__((always_inline)) inline void runLanes(LaneState& state, LaneSample* samples, int count, int first) {
  static_assert(sizeof(Lanes) > sizeof(double), "a vector of doubles");
  auto load = [first](const double* p) __attribute__((always_inline)) {
    Lanes v;
    std::memcpy(&v, p + first, sizeof v);
    return v;
  };
  auto store = [first](double* p, Lanes v) __attribute__((always_inline)) { std::memcpy(p + first, &v, sizeof v); };

  Lanes u1 = load(state.u[0]), u2 = load(state.u[1]), u3 = load(state.u[2]), u4 = load(state.u[3]);
  Lanes y1 = load(state.y[0]), y2 = load(state.y[1]), y3 = load(state.y[2]), y4 = load(state.y[3]);
  Lanes x1 = load(state.x1), x2 = load(state.x2);

  for (int i = 0; i < count; ++i) {
    LaneSample& s = samples[i];
    const Lanes x0 = load(s.input);
    const Lanes gain = load(s.gain);
    const Lanes feedback = load(s.feedback);
    const Lanes g = load(s.g);
    const Lanes gb = g * load(s.b);

    // Inputs of the four sub-steps, interpolated from the last three inputs.
    const Lanes sub[4] = {(0.875 * x1 - 0.03125 * x0 + 0.28125 * x2) * gain,
                          (1.5 * x1 - 0.125 * x0 + 0.125 * x2) * gain,
                          (2.375 * x1 - 0.25125 * x0 + 0.03125 * x2) * gain,
                          x0 * gain};
    x2 = x1;
    x1 = x0;

    Lanes sum = {};
    for (const Lanes& in : sub) {
      // Each stage: y <- (u + u_prev - b y) g, written as g u + (g u_prev - g b y)
      // so that only one multiply-add waits for the stage before.
      const Lanes c1 = g * u1 - gb * y1;
      const Lanes c2 = g * u2 - gb * y2;
      const Lanes c3 = g * u3 - gb * y3;
      const Lanes c4 = g * u4 - gb * y4;
      const Lanes s0 = in - feedback * fastAtan(y4);
      u1 = s0;
      y1 = g * s0 + c1;
      u2 = y1;
      y2 = g * y1 + c2;
      u3 = y2;
      y3 = g * y2 + c3;
      u4 = y3;
      y4 = g * y3 + c4;
      sum += y4;
    }
    store(s.input, sum * 0.5);
  }

  store(state.u[0], u1), store(state.u[1], u2), store(state.u[2], u3), store(state.u[3], u4);
  store(state.y[0], y1), store(state.y[1], y2), store(state.y[2], y3), store(state.y[3], y4);
  store(state.x1, x1), store(state.x2, x2);
}

// One build per x86-64 level, each with vectors as wide as its registers:
// eight lanes at once with AVX-512, four with AVX2 and FMA, two with SSE2.
// The lanes are independent, so every build gives the same samples up to the
// rounding of fused multiply-adds.
__attribute__((target("arch=x86-64-v4"))) void runWide(LaneState& state, LaneSample* samples, int count) {
  runLanes<Lanes8>(state, samples, count, 0);
}

__attribute__((target("arch=x86-64-v3"))) void runMedium(LaneState& state, LaneSample* samples, int count) {
  for (int first = 0; first < kLanes; first += 4) runLanes<Lanes4>(state, samples, count, first);
}

void runNarrow(LaneState& state, LaneSample* samples, int count) {
  for (int first = 0; first < kLanes; first += 2) runLanes<Lanes2>(state, samples, count, first);
}

}  // namespace

bool ladderBuildAvailable(LadderBuild build) {
  switch (build) {
    case LadderBuild::Wide: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    case LadderBuild::Medium: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default: return true;
  }
}

void runLadderLanes(LaneState& state, LaneSample* samples, int count, LadderBuild build) {
  static_assert(kLanes == 8, "the builds above split eight lanes");
  if (build == LadderBuild::Best)
    build = ladderBuildAvailable(LadderBuild::Wide)     ? LadderBuild::Wide
            : ladderBuildAvailable(LadderBuild::Medium) ? LadderBuild::Medium
                                                        : LadderBuild::Narrow;
  if (build == LadderBuild::Wide && ladderBuildAvailable(build))
    runWide(state, samples, count);
  else if (build == LadderBuild::Medium && ladderBuildAvailable(build))
    runMedium(state, samples, count);
  else
    runNarrow(state, samples, count);
}

}  // namespace lumo::engine::ladder
