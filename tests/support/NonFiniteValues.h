#pragma once
// The non-finite floats the tests feed to units and parameters.

#include <limits>

namespace lumo::testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace lumo::testing
