#pragma once
// The soft clipper's arctangent shaping of a line of values, eight at a time
// on processors with AVX-512: the values of CSoftClipper::shape, bit for bit
// (built without fused multiply-adds).

namespace lumo::engine {

// Whether this processor runs shapeLineWide.
bool wideShapingAvailable();
// out[n] = CSoftClipper::shape(table, u[n]) for n < count; every u finite.
void shapeLineWide(const float* u, float* out, int count, const float* table);

}  // namespace lumo::engine
