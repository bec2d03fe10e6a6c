// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

// Built without contracting multiplies and adds (see CMakeLists.txt): each
// lane must round as the set-up of a voice alone does.

#include "engine/units/filter/LadderCoefficients.h"

#include <cfloat>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace lumo::engine::ladder {
namespace {

static_assert(kLanes == 8, "vectors of two, four or eight lanes");

// Vectors of two, four and eight lanes. (Spelled out per width: GCC drops a
// vector_size that depends on a template argument.)
template <int kWidth>
struct Vectors;
template <>
struct Vectors<2> {
  using Doubles = double __attribute__((vector_size(2 * sizeof(double))));
  using Floats = float __attribute__((vector_size(2 * sizeof(float))));
  using Wide = long long __attribute__((vector_size(2 * sizeof(long long))));
};
template <>
struct Vectors<4> {
  using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
  using Floats = float __attribute__((vector_size(4 * sizeof(float))));
  using Wide = long long __attribute__((vector_size(4 * sizeof(long long))));
};
template <>
struct Vectors<8> {
  using Doubles = double __attribute__((vector_size(8 * sizeof(double))));
  using Floats = float __attribute__((vector_size(8 * sizeof(float))));
  using Wide = long long __attribute__((vector_size(8 * sizeof(long long))));
};

template <typename V>
__attribute__((always_inline)) inline V load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
__attribute__((always_inline)) inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// The same arithmetic as the set-up of a voice alone (LadderFilter.cpp),
// lane by lane: every product and sum in its order, rounded on its own.
// The inputs and coefficients of the first kWidth lanes are written, those
// from `lanes` on with zeros.
// The inputs from the rows into the first kWidth lanes of the samples (zeros
// from `lanes` on), in tiles of up to four lanes by as many samples, each
// turned in registers: every lane's input of a sample lands in one store.
template <int kWidth>
__attribute__((always_inline)) inline void moveInputs(const double* inputs, int lanes, int count,
                                                      LaneSample* samples) {
  constexpr int kTile = kWidth < 4 ? kWidth : 4;
  using Tile = typename Vectors<kTile>::Doubles;
  const auto row = [&](int lane, int i) __attribute__((always_inline)) {
    return lane < lanes ? load<Tile>(inputs + static_cast<ptrdiff_t>(lane) * count + i) : Tile{};
  };
  int i = 0;
  for (; i + kTile <= count; i += kTile) {
    for (int first = 0; first < kWidth; first += kTile) {
      if constexpr (kTile == 4) {
        const Tile r0 = row(first, i), r1 = row(first + 1, i), r2 = row(first + 2, i), r3 = row(first + 3, i);
        const Tile even01 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
        const Tile odd01 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
        const Tile even23 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
        const Tile odd23 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
        store(samples[i].input + first, __builtin_shufflevector(even01, even23, 0, 1, 4, 5));
        store(samples[i + 1].input + first, __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5));
        store(samples[i + 2].input + first, __builtin_shufflevector(even01, even23, 2, 3, 6, 7));
        store(samples[i + 3].input + first, __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7));
      } else {
        const Tile r0 = row(first, i), r1 = row(first + 1, i);
        store(samples[i].input + first, __builtin_shufflevector(r0, r1, 0, 2));
        store(samples[i + 1].input + first, __builtin_shufflevector(r0, r1, 1, 3));
      }
    }
  }
  for (; i < count; ++i)
    for (int lane = 0; lane < kWidth; ++lane)
      samples[i].input[lane] = lane < lanes ? inputs[static_cast<ptrdiff_t>(lane) * count + i] : 0.0;
}

// What the stage holds for all used lanes: every sample, sample 0 only (the
// values rest), or the ends of straight lines.
enum class StageHolds { Samples, Rests, Lines };

template <int kWidth>
__attribute__((always_inline)) inline void fillLanes(const LaneStage* stage, const LaneConstants& constants,
                                                     int lanes, int count, double eightFsValue, StageHolds held,
                                                     const double* inputs, LaneSample* samples) {
  using Doubles = typename Vectors<kWidth>::Doubles;
  using Floats = typename Vectors<kWidth>::Floats;
  using Wide = typename Vectors<kWidth>::Wide;
  // The lambdas are inlined even without optimisation: called, they would
  // be built for the baseline and take the vectors in other registers.
  const auto widen = [](Floats v) __attribute__((always_inline)) { return __builtin_convertvector(v, Doubles); };
  Wide used{};
  for (int lane = 0; lane < kWidth; ++lane) used[lane] = lane < lanes ? -1 : 0;
  const Floats emphasis = load<Floats>(constants.emphasis);
  const Wide emphasised = __builtin_convertvector(emphasis != 0.0f, Wide) & used;
  const Doubles eightFs = Doubles{} + eightFsValue;
  const Doubles zero{};
  struct Coefficients {
    Doubles gain, feedback, b, g;
  };
  // b = 1 - 8 fs / W, g = W / (W + 8 fs), K = scale E / G, sharing one division.
  const auto coefficientsOf = [&](Floats tunedGain, Floats scale, Floats tunedW) __attribute__((always_inline)) {
    const Doubles w = widen(tunedW);
    const Doubles wSum = w + eightFs;
    const Doubles gain = widen(tunedGain);
    const Doubles inverse = 1.0 / (w * wSum * gain);
    const Doubles b = 1.0 - eightFs * wSum * gain * inverse;
    const Doubles g = w * w * gain * inverse;
    const Doubles feedback = widen(scale * emphasis) * (w * wSum) * inverse;
    return Coefficients{used ? gain : zero, emphasised ? feedback : zero, used ? b : zero, used ? g : zero};
  };
  const auto coefficientsAt = [&](const LaneStage& st) __attribute__((always_inline)) {
    return coefficientsOf(load<Floats>(st.gain), load<Floats>(st.scale), load<Floats>(st.w));
  };
  moveInputs<kWidth>(inputs, lanes, count, samples);
  const auto write = [&](int i, const Coefficients& c) __attribute__((always_inline)) {
    LaneSample& s = samples[i];
    store(s.gain, c.gain);
    store(s.feedback, c.feedback);
    store(s.b, c.b);
    store(s.g, c.g);
  };
  if (held == StageHolds::Rests) {
    // Every sample has the coefficients of the first.
    const Coefficients c = coefficientsAt(stage[0]);
    for (int i = 0; i < count; ++i) write(i, c);
  } else if (held == StageHolds::Lines) {
    // The tuned values between the ends drawn as the set-up of a voice alone
    // draws them: v0 + (v1 - v0) t.
    const LaneStage& from = stage[0];
    const LaneStage& to = stage[count - 1];
    const Floats gain0 = load<Floats>(from.gain), scale0 = load<Floats>(from.scale), w0 = load<Floats>(from.w);
    const Floats gainRise = load<Floats>(to.gain) - gain0, scaleRise = load<Floats>(to.scale) - scale0,
                 wRise = load<Floats>(to.w) - w0;
    write(0, coefficientsAt(from));
    for (int i = 1; i < count - 1; ++i) {
      const float t = constants.lineFractions[i];
      write(i, coefficientsOf(gain0 + gainRise * t, scale0 + scaleRise * t, w0 + wRise * t));
    }
    write(count - 1, coefficientsAt(to));
  } else {
    for (int i = 0; i < count; ++i) write(i, coefficientsAt(stage[i]));
  }
}

// Vectors as narrow as the used lanes allow: the ladder reads no more.
__attribute__((always_inline)) inline int fillUsedLanes(const LaneStage* stage, const LaneConstants& constants,
                                                        int lanes, int count, double eightFs, StageHolds held,
                                                        const double* inputs, LaneSample* samples) {
  if (lanes <= 2) {
    fillLanes<2>(stage, constants, lanes, count, eightFs, held, inputs, samples);
    return 2;
  }
  if (lanes <= 4) {
    fillLanes<4>(stage, constants, lanes, count, eightFs, held, inputs, samples);
    return 4;
  }
  fillLanes<8>(stage, constants, lanes, count, eightFs, held, inputs, samples);
  return 8;
}

// One build per x86-64 level; the vectors are split by the compiler where
// the registers are narrower. No build fuses a multiply and an add, so all
// give the same values.
__attribute__((target("arch=x86-64-v4"))) int fillWide(const LaneStage* stage, const LaneConstants& constants,
                                                       int lanes, int count, double eightFs, StageHolds held,
                                                       const double* inputs, LaneSample* samples) {
  return fillUsedLanes(stage, constants, lanes, count, eightFs, held, inputs, samples);
}

__attribute__((target("arch=x86-64-v3"))) int fillMedium(const LaneStage* stage, const LaneConstants& constants,
                                                         int lanes, int count, double eightFs, StageHolds held,
                                                         const double* inputs, LaneSample* samples) {
  return fillUsedLanes(stage, constants, lanes, count, eightFs, held, inputs, samples);
}

int fillNarrow(const LaneStage* stage, const LaneConstants& constants, int lanes, int count, double eightFs,
               StageHolds held, const double* inputs, LaneSample* samples) {
  return fillUsedLanes(stage, constants, lanes, count, eightFs, held, inputs, samples);
}

}  // namespace

int fillLaneSamples(LaneStage* stage, const LaneConstants& constants, int lanes, int count, double eightFs,
                    const double* inputs, LaneSample* samples, LadderBuild build) {
  const unsigned usedLanes = (1u << lanes) - 1;
  const unsigned resting = constants.resting & usedLanes;
  const unsigned lines = constants.lines & usedLanes & ~resting;
  const StageHolds held = resting == usedLanes ? StageHolds::Rests
                          : lines == usedLanes ? StageHolds::Lines
                                               : StageHolds::Samples;
  if (held == StageHolds::Samples) {
    // Lanes that rest or run straight beside others: their values at every sample.
    for (unsigned todo = resting; todo != 0; todo &= todo - 1) {
      const int lane = __builtin_ctz(todo);
      for (int i = 1; i < count; ++i) {
        stage[i].gain[lane] = stage[0].gain[lane];
        stage[i].scale[lane] = stage[0].scale[lane];
        stage[i].w[lane] = stage[0].w[lane];
      }
    }
    for (unsigned todo = lines; todo != 0; todo &= todo - 1) {
      const int lane = __builtin_ctz(todo);
      const LaneStage &from = stage[0], &to = stage[count - 1];
      const float gainRise = to.gain[lane] - from.gain[lane], scaleRise = to.scale[lane] - from.scale[lane],
                  wRise = to.w[lane] - from.w[lane];
      for (int i = 1; i < count - 1; ++i) {
        const float t = constants.lineFractions[i];
        stage[i].gain[lane] = from.gain[lane] + gainRise * t;
        stage[i].scale[lane] = from.scale[lane] + scaleRise * t;
        stage[i].w[lane] = from.w[lane] + wRise * t;
      }
    }
  }
  const bool best = build == LadderBuild::Best;
  if ((best || build == LadderBuild::Wide) && ladderBuildAvailable(LadderBuild::Wide))
    return fillWide(stage, constants, lanes, count, eightFs, held, inputs, samples);
  if ((best || build == LadderBuild::Medium) && ladderBuildAvailable(LadderBuild::Medium))
    return fillMedium(stage, constants, lanes, count, eightFs, held, inputs, samples);
  return fillNarrow(stage, constants, lanes, count, eightFs, held, inputs, samples);
}

}  // namespace lumo::engine::ladder
