// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/units/filter/LadderKernel.h"

#include <cstdint>
#include <cstring>

#include "engine/units/filter/FastAtan.h"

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

// The running values of one vector of lanes: previous input and output of the
// four stages and the two previous inputs.
template <typename Lanes>
struct Registers {
  Lanes u1, u2, u3, u4, y1, y2, y3, y4, x1, x2;
};

template <typename Lanes>
__attribute__((always_inline)) inline Lanes loadLanes(const double* p, int first) {
  Lanes v;
  std::memcpy(&v, p + first, sizeof v);
  return v;
}

template <typename Lanes>
__attribute__((always_inline)) inline void storeLanes(double* p, int first, Lanes v) {
  std::memcpy(p + first, &v, sizeof v);
}

template <typename Lanes>
__attribute__((always_inline)) inline Registers<Lanes> loadState(const LaneState& state, int first) {
  return {loadLanes<Lanes>(state.u[0], first), loadLanes<Lanes>(state.u[1], first),
          loadLanes<Lanes>(state.u[2], first), loadLanes<Lanes>(state.u[3], first),
          loadLanes<Lanes>(state.y[0], first), loadLanes<Lanes>(state.y[1], first),
          loadLanes<Lanes>(state.y[2], first), loadLanes<Lanes>(state.y[3], first),
          loadLanes<Lanes>(state.x1, first),   loadLanes<Lanes>(state.x2, first)};
}

template <typename Lanes>
__attribute__((always_inline)) inline void storeState(LaneState& state, int first, const Registers<Lanes>& r) {
  storeLanes(state.u[0], first, r.u1), storeLanes(state.u[1], first, r.u2);
  storeLanes(state.u[2], first, r.u3), storeLanes(state.u[3], first, r.u4);
  storeLanes(state.y[0], first, r.y1), storeLanes(state.y[1], first, r.y2);
  storeLanes(state.y[2], first, r.y3), storeLanes(state.y[3], first, r.y4);
  storeLanes(state.x1, first, r.x1), storeLanes(state.x2, first, r.x2);
}

// A value rounded on its own: the compiler may not fuse it into the
// multiply-add that reads it. Where a sum holds two products (or a product
// feeds only a sum in one sub-step and a product too in another), which one
// the compiler fuses can change with the code around it (the arctangent's
// branch, unrolling, interleaving): fixing the choice keeps every build and
// path of one build on the same rounding, bit for bit.
template <typename Lanes>
__attribute__((always_inline)) inline Lanes rounded(Lanes v) {
#if defined(__clang__)
  // Clang fuses only within one source expression, never across this call;
  // it also refuses a 512-bit register operand outside a function built for
  // that instruction set.
  return v;
#else
  __asm__("" : "+v"(v));
  return v;
#endif
}

// The feedback's arctangent of y times the emphasis K, split so that the
// ladder can finish it with its own multiply-adds: K atan(y) = offset +
// Kt (low + z^4 high), with z = t^2 and the odd polynomial's terms. On
// -1..1, t = y and the offset 0; beyond, t = -1/y and the offset K pi/2 with
// the sign of y. The offset comes off the sub-step's input at once: `in` is
// that input less the offset. A branch leaves out the division, the folding
// and the subtraction while every lane lies within -1..1 (the same values,
// bit for bit: x - (+0) is x): the division sits on the feedback's path.
template <typename Lanes>
struct ScaledArctangent {
  Lanes in, t, z4, kt, low, ktz4, high;
};

template <typename Lanes>
__attribute__((always_inline)) inline ScaledArctangent<Lanes> scaledArctangentOf(Lanes t, Lanes feedback,
                                                                                Lanes in) {
  const AtanTerms<Lanes> terms = atanPolynomialTerms(t);
  const Lanes kt = feedback * t;
  return {in, t, terms.z4, kt, terms.low, kt * terms.z4, terms.high};
}

// Whether any lane of a compare's result is set. Eight lanes narrow to eight
// bytes in one instruction and are tested as one integer (folding the halves
// took four shuffles and extractions a sub-step); fewer fold their halves
// down to two lanes.
template <typename Mask>
__attribute__((always_inline)) inline bool anyLane(Mask m) {
  if constexpr (sizeof m == 64) {
    using Bytes = signed char __attribute__((vector_size(8)));
    const Bytes narrowed = __builtin_convertvector(m, Bytes);
    uint64_t bits;
    std::memcpy(&bits, &narrowed, sizeof bits);
    return bits != 0;
  } else if constexpr (sizeof m == 32) {
    const auto half = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
    return anyLane(half);
  } else {
    return (m[0] | m[1]) != 0;
  }
}

// Whether some lane lies beyond -1..1 is asked of y^2, which the polynomial
// takes of y anyway: y^2 > 1 exactly when |y| > 1 (the square of a number
// above 1 rounds above 1, of one up to 1 no higher; an overflow is infinite,
// a NaN compares false either way). No magnitude is formed.
template <typename Lanes>
__attribute__((always_inline)) inline ScaledArctangent<Lanes> scaledArctangent(Lanes y, Lanes feedback,
                                                                              Lanes input) {
  const Lanes square = y * y;
  if (__builtin_expect(anyLane(square > 1.0), 0)) {
    const Lanes magnitude = y < 0.0 ? -y : y;
    const auto large = magnitude > 1.0;
    const Lanes t = large ? -1.0 / y : y;
    // K pi/2 made here: the rare lanes beyond -1..1 alone need it.
    const Lanes feedbackHalfPi = feedback * kHalfPi;
    const Lanes signedOffset = y < 0.0 ? -feedbackHalfPi : feedbackHalfPi;
    return scaledArctangentOf(t, feedback, input - (large ? signedOffset : Lanes{}));
  }
  return scaledArctangentOf(y, feedback, input);
}

// One sample for the lanes starting at `first`, one vector wide, in parts
// (begin, four sub-steps, end) so that two ladders can take turns by
// sub-step.
//
// Each stage: y <- (u + u_prev - b y) g, written as g u + c with
// c = g (u_prev - b y). Unrolled through the four stages the last output is
// y4 = g^4 s0 + p, p = g^3 c1 + g^2 c2 + g c3 + c4, s0 = in - K atan(y4_prev).
// So the feedback waits for its arctangent (K folded into the polynomial's
// last multiply-adds) and one multiply-add. The next sub-step's p follows
// from s0 in one multiply-add as well, p' = alpha s0 + beta, with beta from
// c1..c3 and p, known before s0: nothing else waits for the feedback. The
// same filter as stage by stage; only the rounding differs.
//
// Folded: y4 no longer waits for s0 either. With in' = in - offset,
// y4 = (g^4 in' + p) - g^4 Kt low - g^4 Kt z^4 high: the arctangent's terms
// reach y4 in two multiply-adds of their own, one fewer on the feedback's
// path, while s0 and the stages follow beside it. Staged: y4 = g^4 s0 + p.
template <typename Lanes, bool Folded>
struct SampleStep {
  Lanes g, b, gb, g4, feedback, feedback4, dg, alpha, beta1, beta2, p, sum;
  Lanes sub[4];

  // The sample's coefficients, the sub-step inputs and the first p.
  __attribute__((always_inline)) inline void begin(Registers<Lanes>& r, const LaneSample& s, int first) {
    static_assert(sizeof(Lanes) > sizeof(double), "a vector of doubles");
    const Lanes x0 = loadLanes<Lanes>(s.input, first);
    const Lanes gain = loadLanes<Lanes>(s.gain, first);
    feedback = loadLanes<Lanes>(s.feedback, first);
    g = loadLanes<Lanes>(s.g, first);
    b = loadLanes<Lanes>(s.b, first);
    gb = g * b;
    const Lanes g2 = g * g;
    const Lanes g3 = g2 * g;
    g4 = g2 * g2;
    feedback4 = g4 * feedback;
    // p' = alpha s0 + beta with alpha = 4 d g^4, beta = 3 d g^3 c1 +
    // 2 d g^2 c2 + d g c3 - g b p, d = 1 - g b.
    const Lanes d = 1.0 - gb;
    dg = d * g;
    alpha = (4.0 * d) * g4;
    beta1 = (3.0 * dg) * g2;
    beta2 = (2.0 * dg) * g;

    // Inputs of the four sub-steps, interpolated from the last three inputs.
    sub[0] = (rounded(0.875 * r.x1) - 0.03125 * x0 + 0.28125 * r.x2) * gain;
    sub[1] = (rounded(1.5 * r.x1) - 0.125 * x0 + 0.125 * r.x2) * gain;
    sub[2] = (rounded(2.375 * r.x1) - 0.25125 * x0 + 0.03125 * r.x2) * gain;
    sub[3] = x0 * gain;
    r.x2 = r.x1;
    r.x1 = x0;
    // Each sub-step input is rounded on its own: left open, its product would
    // be fused with the arctangent's offset where the lanes can pass beyond
    // -1..1 and with the polynomial's term where they cannot.
    for (Lanes& in : sub) in = rounded(in);

    // p of the first sub-step from the state, in the order its terms arrive.
    p = g * (r.u4 - gb * r.y3) +
        (g2 * (r.u3 - gb * r.y2) + (g3 * (r.u2 - gb * r.y1) + (rounded(g4 * r.u1) - gb * r.y4)));
    sum = Lanes{};
  }

  __attribute__((always_inline)) inline void subStep(Registers<Lanes>& r, int k) {
    const ScaledArctangent<Lanes> a = scaledArctangent<Lanes>(r.y4, feedback, sub[k]);
    const Lanes c1 = rounded(g * (r.u1 - b * r.y1));
    const Lanes c2 = rounded(g * (r.u2 - b * r.y2));
    const Lanes c3 = rounded(g * (r.u3 - b * r.y3));
    const Lanes in = a.in;
    const Lanes s0 = (in - a.kt * a.low) - a.ktz4 * a.high;
    if (Folded) {
      // g^4 in' + p rounded on its own, as p's other sums: a sum of two
      // products could otherwise fuse either.
      const Lanes kt4 = feedback4 * a.t;
      r.y4 = (rounded(g4 * in + p) - kt4 * a.low) - (kt4 * a.z4) * a.high;
    } else {
      r.y4 = g4 * s0 + p;
    }
    r.u1 = s0;
    r.y1 = g * s0 + c1;
    r.u2 = r.y1;
    r.y2 = g * r.y1 + c2;
    r.u3 = r.y2;
    r.y3 = g * r.y2 + c3;
    r.u4 = r.y3;
    if (k < 3) p = alpha * s0 + (dg * c3 + (beta2 * c2 + (beta1 * c1 - rounded(gb * p))));
    sum += r.y4;
  }

  __attribute__((always_inline)) inline void end(LaneSample& s, int first) { storeLanes(s.input, first, sum * 0.5); }
};

// The side sequence on its way through the kernel: a few steps after each
// sample, a chain of its own that fills the waits of the lanes' feedback.
// The chain only steps; whether a value left 0..1 is counted over all of them
// at the end, many values a vector, out of the lanes' way.
struct SideRun {
  double x, gain;
  double* out;
  int count, written;

  explicit SideRun(const SideSequence* side)
      : x(side ? side->x : 0.0), gain(side ? side->gain : 0.0), out(side ? side->out : nullptr),
        count(side ? side->count : 0), written(0) {}

  __attribute__((always_inline)) inline void steps(int k) {
    const int end = written + k < count ? written + k : count;
    for (; written < end; ++written) {
      x = gain * x * (1.0 - x);
      out[written] = x;
    }
  }
  // Steps per sub-step for a loop of `samples` samples, `loops` loops (this one
  // included) still to come.
  int share(int samples, int loops) const {
    const int left = count - written;
    const int perLoop = (left + loops - 1) / loops;
    return (perLoop + 4 * samples - 1) / (4 * samples);
  }
  __attribute__((always_inline)) inline void finish(SideSequence* side) {
    steps(count - written);
    if (side == nullptr) return;
    side->x = x;
    int outside = 0;
    for (int i = 0; i < count; ++i) outside += !(out[i] > 0.0) | (out[i] >= 1.0);
    side->outside = outside;
  }
};

// Runs `count` samples of two independent sets of lanes, sub-step by
// sub-step in turn: each ladder's feedback waits for its own last stage, so a
// second ladder fills the time the first spends waiting. The two sets may be
// the two halves of one group or two groups.
template <typename Lanes, bool Folded>
__attribute__((always_inline)) inline void runLanePair(LaneState& stateA, LaneSample* samplesA, int firstA,
                                                       LaneState& stateB, LaneSample* samplesB, int firstB,
                                                       int count, SideRun& side, int sideSteps) {
  Registers<Lanes> a = loadState<Lanes>(stateA, firstA);
  Registers<Lanes> b = loadState<Lanes>(stateB, firstB);
  for (int i = 0; i < count; ++i) {
    SampleStep<Lanes, Folded> stepA, stepB;
    stepA.begin(a, samplesA[i], firstA);
    stepB.begin(b, samplesB[i], firstB);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      side.steps(sideSteps);
      stepA.subStep(a, k);
      stepB.subStep(b, k);
    }
    stepA.end(samplesA[i], firstA);
    stepB.end(samplesB[i], firstB);
  }
  storeState(stateA, firstA, a);
  storeState(stateB, firstB, b);
}

template <typename Lanes, bool Folded>
__attribute__((always_inline)) inline void runLanes(LaneState& state, LaneSample* samples, int count, int first,
                                                    SideRun& side, int sideSteps) {
  Registers<Lanes> r = loadState<Lanes>(state, first);
  for (int i = 0; i < count; ++i) {
    SampleStep<Lanes, Folded> step;
    step.begin(r, samples[i], first);
    for (int k = 0; k < 4; ++k) {
      side.steps(sideSteps);
      step.subStep(r, k);
    }
    step.end(samples[i], first);
  }
  storeState(state, first, r);
}

// One build per x86-64 level, each with vectors as wide as its registers:
// eight lanes at once with AVX-512, four with AVX2 and FMA, two with SSE2.
// The lanes are independent, so every build gives the same samples up to the
// rounding of fused multiply-adds and of the feedback's order. The wide build pairs whole groups, the
// others pair the parts of one group; a lone group gives the same samples,
// bit for bit, as when it runs in a pair. The last group runs only the parts
// that hold its `lastLanes` used lanes (the others are left as they were).
template <bool Folded>
__attribute__((target("arch=x86-64-v4"))) void runWide(LaneState* states, LaneSample* const* samples, int groups,
                                                       int count, int lastLanes, SideSequence* sideSequence) {
  SideRun side(sideSequence);
  int loops = (groups + 1) / 2;
  int k = 0;
  for (; k + 1 < groups; k += 2, --loops)
    runLanePair<Lanes8, Folded>(states[k], samples[k], 0, states[k + 1], samples[k + 1], 0, count, side,
                                side.share(count, loops));
  if (k < groups) {
    // A lone group runs as two halves side by side, so that one half's
    // arithmetic fills the time the other waits for its feedback; with four
    // used lanes or fewer, as two quarters; with two or one, as one quarter
    // alone (fewer instructions outweigh the waiting there).
    const int steps = side.share(count, 1);
    if (lastLanes <= 2)
      runLanes<Lanes2, Folded>(states[k], samples[k], count, 0, side, steps);
    else if (lastLanes <= kLanes / 2)
      runLanePair<Lanes2, Folded>(states[k], samples[k], 0, states[k], samples[k], 2, count, side, steps);
    else
      runLanePair<Lanes4, Folded>(states[k], samples[k], 0, states[k], samples[k], 4, count, side, steps);
  }
  side.finish(sideSequence);
}

template <bool Folded>
__attribute__((target("arch=x86-64-v3"))) void runMedium(LaneState* states, LaneSample* const* samples, int groups,
                                                         int count, int lastLanes, SideSequence* sideSequence) {
  SideRun side(sideSequence);
  for (int k = 0; k < groups; ++k) {
    const int steps = side.share(count, groups - k);
    if (k == groups - 1 && lastLanes <= 2)
      runLanes<Lanes2, Folded>(states[k], samples[k], count, 0, side, steps);
    else if (k == groups - 1 && lastLanes <= kLanes / 2)
      runLanePair<Lanes2, Folded>(states[k], samples[k], 0, states[k], samples[k], 2, count, side, steps);
    else
      runLanePair<Lanes4, Folded>(states[k], samples[k], 0, states[k], samples[k], 4, count, side, steps);
  }
  side.finish(sideSequence);
}

template <bool Folded>
void runNarrow(LaneState* states, LaneSample* const* samples, int groups, int count, int lastLanes,
               SideSequence* sideSequence) {
  SideRun side(sideSequence);
  for (int k = 0; k < groups; ++k) {
    const int lanes = k == groups - 1 ? lastLanes : kLanes;
    const int steps = side.share(count, groups - k);
    for (int first = 0; first < lanes; first += 4) {
      if (lanes - first <= 2)
        runLanes<Lanes2, Folded>(states[k], samples[k], count, first, side, first == 0 ? steps : 0);
      else
        runLanePair<Lanes2, Folded>(states[k], samples[k], first, states[k], samples[k], first + 2, count, side,
                                    first == 0 ? steps : 0);
    }
  }
  side.finish(sideSequence);
}

}  // namespace

bool ladderBuildAvailable(LadderBuild build) {
  switch (build) {
    case LadderBuild::Wide: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    case LadderBuild::Medium: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default: return true;
  }
}

void runLadderGroups(LaneState* states, LaneSample* const* samples, int groups, int count, LadderBuild build,
                     int lastLanes, FeedbackOrder order, SideSequence* side) {
  static_assert(kLanes == 8, "the builds above split eight lanes");
  if (lastLanes < 1 || lastLanes > kLanes) lastLanes = kLanes;
  if (build == LadderBuild::Best)
    build = ladderBuildAvailable(LadderBuild::Wide)     ? LadderBuild::Wide
            : ladderBuildAvailable(LadderBuild::Medium) ? LadderBuild::Medium
                                                        : LadderBuild::Narrow;
  if (build != LadderBuild::Narrow && !ladderBuildAvailable(build)) build = LadderBuild::Narrow;
  // The folded order shortens the feedback's path by one multiply-add for
  // three more operations: it gains only where the lanes wait on their
  // feedback, a voice or two alone (by about 3 %). Ladders in pairs keep the
  // arithmetic units busy instead, and more so on a core that shares them, so
  // 8 voices and more render 1-3 % faster staged. The narrow build has no
  // multiply-adds to fold into. One order for every voice count: a voice's
  // samples do not depend on how many others play.
  if (order == FeedbackOrder::Best) order = FeedbackOrder::Staged;
  const bool folded = order == FeedbackOrder::Folded;
  if (build == LadderBuild::Wide)
    (folded ? runWide<true> : runWide<false>)(states, samples, groups, count, lastLanes, side);
  else if (build == LadderBuild::Medium)
    (folded ? runMedium<true> : runMedium<false>)(states, samples, groups, count, lastLanes, side);
  else
    (folded ? runNarrow<true> : runNarrow<false>)(states, samples, groups, count, lastLanes, side);
}

void runLadderLanes(LaneState& state, LaneSample* samples, int count, LadderBuild build, int lanes,
                    FeedbackOrder order) {
  runLadderGroups(&state, &samples, 1, count, build, lanes, order);
}

}  // namespace lumo::engine::ladder
