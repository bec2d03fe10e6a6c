#pragma once
// The soft clipper's arctangent shaping of a line of values, sixteen at a time
// on processors with AVX-512: a polynomial in float instead of the table, with
// no memory read per value. Its values lie within 3e-7 of
// CSoftClipper::shape (the table's straight lines stray up to 1.2e-7 from the
// arctangent, float rounding adds the rest), far below the rounding of the
// clipper's filters.

namespace lumo::engine {

// Whether this processor runs shapeLineWide.
bool wideShapingAvailable();
// out[n] = atan(u[n] held to -10..10) for n < count; every u finite.
void shapeLineWide(const float* u, float* out, int count);

}  // namespace lumo::engine
