#pragma once
// Pi for the whole engine, in double precision (a float is taken from it).

namespace lumo::engine {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;

}  // namespace lumo::engine
