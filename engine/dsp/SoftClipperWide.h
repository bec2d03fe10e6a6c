#pragma once
// The soft clipper's chunk, filtered and shaped in AVX-512 registers: the
// inputs, the interpolated values and the shaped pairs never pass through
// memory, and each shifted line of sixteen values is taken from two
// registers instead of an unaligned load (most of which cross a cache line).
// Every sum runs in the order of the clipper's block filters, with the
// polynomial shaping, and is written as they write it (a sum plus a product,
// which the compiler fuses or not as it does there), so the samples are the
// same bit for bit in every build.

namespace lumo::engine {

// The clipper's coefficients in float, in the order its block filters use them.
struct ClipperTaps {
  float phase0[32];    // 2 h[2j + 1] for the input q[n - 32 + i], i = 31 - j
  float phase1[32];    // 2 h[2j + 2]
  float oddTaps[33];   // h[2j] for the odd shaped value j pairs back
  float evenTaps[33];  // h[2j + 1] for the even shaped value j pairs back
};
extern const ClipperTaps kClipperTaps;

// Whether this processor runs clipChunkInRegisters (x86-64-v4).
bool registerClippingAvailable();

// One voice's chunk of `count` samples (1..64) in place; the histories hold
// 32 inputs and 32 even and 32 odd shaped values, the newest last.
void clipChunkInRegisters(float* samples, int count, float* inputHistory, float* evenHistory, float* oddHistory);

}  // namespace lumo::engine
