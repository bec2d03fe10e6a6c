#pragma once
// Arctangent as a branch-free polynomial, usable on plain doubles and on GCC
// vector types alike, so the ladder can run its feedback for several voices
// in one instruction. On |x| <= 1 an odd polynomial of degree 17 (absolute
// error below 2e-8); beyond that atan(x) = pi/2 - atan(1/x). The error stays
// far below -100 dB of the exact value over the whole line.

#include "engine/dsp/MathConstants.h"

namespace lumo::engine {

// The odd polynomial on -1 <= t <= 1 is t (low + z^4 high), z = t^2, its
// terms by Estrin's scheme: short dependency chains, since the ladder's
// feedback waits for every arctangent. The ladder scales t and z^4 by its
// emphasis before the last two multiply-adds, so the terms come apart.
template <typename T>
struct AtanTerms {
  T z4, low, high;
};

template <typename T>
__attribute__((always_inline)) inline AtanTerms<T> atanPolynomialTerms(T t) {
  const T z = t * t;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T p01 = 1.0 - 0.3333314528 * z;
  const T p23 = 0.1999355085 - 0.1420889944 * z;
  const T p45 = 0.1065626393 - 0.0752896400 * z;
  const T p67 = 0.0429096138 - 0.0161657367 * z;
  return {z4, p01 + p23 * z2, p45 + p67 * z2 + 0.0028662257 * z4};
}

template <typename T>
__attribute__((always_inline)) inline T atanPolynomial(T t) {
  const AtanTerms<T> terms = atanPolynomialTerms(t);
  return (terms.low + terms.high * terms.z4) * t;
}

// The polynomial is odd and rounds symmetrically, so it is taken of the
// signed value (or its signed inverse) and folded against a signed pi/2: the
// same values, bit for bit, as folding the magnitude and putting the sign back.
template <typename T>
__attribute__((always_inline)) inline T fastAtan(T x) {
  const T magnitude = x < 0.0 ? -x : x;
  const auto large = magnitude > 1.0;
  const T t = large ? 1.0 / x : x;
  const T p = atanPolynomial(t);
  const T halfPi = x < 0.0 ? -kHalfPi : kHalfPi;
  return large ? halfPi - p : p;
}

// The same values for a vector of two, bit for bit, with a branch: while
// both lie within -1..1 the polynomial alone, which leaves out the division
// and the folding.
template <typename T>
__attribute__((always_inline)) inline T fastAtanMostlySmall(T x) {
  static_assert(sizeof(T) == 2 * sizeof(double), "a vector of two doubles");
  const T magnitude = x < 0.0 ? -x : x;
  // The polynomial is odd and its rounding symmetric, so taking it of x
  // itself gives the signed value bit for bit without folding the sign in.
  if (__builtin_expect(magnitude[0] <= 1.0 && magnitude[1] <= 1.0, 1)) return atanPolynomial(x);
  return fastAtan(x);
}

}  // namespace lumo::engine
