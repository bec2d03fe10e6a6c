// Vector values stay inside this file; their calling convention differs with
// and without AVX, which GCC reports although nothing crosses the boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/LadderKernel.h"

#include <cstring>

#include "engine/FastAtan.h"

namespace lumo::engine::ladder {
namespace {

using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

inline Lanes load(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// Built for the x86-64 levels with AVX-512 and with AVX2 and FMA, and for
// the baseline; the loader picks the clone the processor runs. The clones
// differ only in the rounding of fused multiply-adds.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void runLadderLanes(LaneState& state, LaneSample* samples, int count) {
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

}  // namespace lumo::engine::ladder
