#pragma once
// The straight stretches of a plain run with AVX-512: the samples between
// edges where the saw only falls, eight a vector.

#include <cstdint>

namespace lumo::engine::osc {

// Whether the processor runs straightStretchWide.
bool wideStretchesAvailable();

// Walks up to `span` samples of the ramp from `steps` past its anchor on,
// while it stays above theta (kBelow: at or below it, an edge's wait): saw
// (the ramp) and pulse (the level) added into their rings, the tick phases
// (from `tick` on, OS ticks a sample) written. Each ramp value is the anchor
// less the steps times the increment, rounded as the per-sample path rounds
// it. Stops at the first sample whose ramp would cross to the other side;
// returns the samples written. (All in registers: a struct stored just
// before the call was read back in wider pieces than it was written, which
// stalled the call.)
template <bool kSaw, bool kPulse, bool kBelow = false>
__attribute__((target("avx512f,avx512vl"))) int straightStretchWide(float* saw, float* pulse, int32_t* ticks,
                                                                     int span, double anchor, double steps,
                                                                     double increment, double theta, float level,
                                                                     int32_t tick, int32_t os);

}  // namespace lumo::engine::osc
