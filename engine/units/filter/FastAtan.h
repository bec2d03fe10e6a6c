#pragma once
// Arctangent as a branch-free polynomial, usable on plain doubles and on GCC
// vector types alike, so the ladder can run its feedback for several voices
// in one instruction. On |x| <= 1 an odd polynomial of degree 17 (absolute
// error below 2e-8); beyond that atan(x) = pi/2 - atan(1/x). The error stays
// far below -100 dB of the exact value over the whole line.

namespace lumo::engine {

template <typename T>
__attribute__((always_inline)) inline T fastAtan(T x) {
  const T magnitude = x < 0.0 ? -x : x;
  const auto large = magnitude > 1.0;
  const T t = large ? 1.0 / magnitude : magnitude;
  const T z = t * t;
  // Polynomial in z = t^2 by Estrin's scheme: short dependency chains, since
  // the ladder's feedback waits for every arctangent.
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T p01 = 1.0 - 0.3333314528 * z;
  const T p23 = 0.1999355085 - 0.1420889944 * z;
  const T p45 = 0.1065626393 - 0.0752896400 * z;
  const T p67 = 0.0429096138 - 0.0161657367 * z;
  const T low = p01 + p23 * z2;
  const T high = p45 + p67 * z2 + 0.0028662257 * z4;
  const T p = (low + high * z4) * t;
  const T folded = large ? 1.57079632679489661923 - p : p;
  return x < 0.0 ? -folded : folded;
}

}  // namespace lumo::engine
