#pragma once
// The hosted VST 3 plug-in's state as one payload: the component's state
// and the controller's, each behind its length (unsigned 32-bit,
// little-endian):
//
//   c (4) | component state (c) | k (4) | controller state (k)
//
// Reading checks both lengths against the payload: a payload whose lengths
// do not add up to its size exactly is refused whole.

#include <cstddef>
#include <cstdint>

namespace torvalin::vst3 {

struct Vst3StateParts {
  const std::uint8_t* component = nullptr;
  std::uint32_t componentSize = 0;
  const std::uint8_t* controller = nullptr;
  std::uint32_t controllerSize = 0;
};

// 8 + c + k.
std::size_t Vst3StatePayloadSize(std::uint32_t componentSize, std::uint32_t controllerSize);

// Writes the payload; out has room for Vst3StatePayloadSize bytes.
void JoinVst3State(const void* component, std::uint32_t componentSize, const void* controller,
                   std::uint32_t controllerSize, void* out);

// The two parts of a payload (pointing into it); false when it is shorter
// than its length fields or a length runs past (or stops short of) its end.
bool SplitVst3State(const void* payload, std::size_t size, Vst3StateParts& parts);

}  // namespace torvalin::vst3
