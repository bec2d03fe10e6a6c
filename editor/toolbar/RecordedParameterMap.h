#pragma once
// Which motion-curve destination a recorded parameter becomes when the
// engine reports a finished recording: the engine names the parameter by a
// 16-bit code, the curve's destination choice by its index.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace lumo::editor {

// (recorded-parameter code, destination index); no code maps to index 24.
inline constexpr std::array<std::pair<int16_t, int>, 24> kRecordedParameterDestinations = {{
    {21, 1},  {18, 2},  {16, 3},  {22, 4},  {19, 5},  {17, 6},  {23, 7},  {20, 8},
    {24, 9},  {25, 10}, {26, 11}, {27, 12}, {29, 13}, {30, 14}, {31, 15}, {28, 16},
    {32, 17}, {33, 18}, {34, 19}, {0, 20},  {100, 21}, {15, 22}, {13, 23}, {35, 25},
}};

// The destination index of a recorded parameter's code; nothing for a code the table lacks.
constexpr std::optional<int> recordedParameterDestination(int16_t code) {
  for (const auto& [from, to] : kRecordedParameterDestinations) {
    if (from == code) return to;
  }
  return std::nullopt;
}

}  // namespace lumo::editor
