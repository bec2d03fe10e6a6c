/*
 * Packs the component and controller states into one length-prefixed payload and splits such a
 * payload back into two views that point into it. SplitVst3State copies nothing, so the parts are
 * valid only while the payload lives.
 */
#include "torvalin/src/vst3/Vst3State.h"

#include <cstring>

namespace torvalin::vst3 {

namespace {

constexpr std::size_t kLengthSize = 4;

void WriteLength(std::uint8_t* out, std::uint32_t value) {
  // Least significant byte first: 0x01020304 is written as 04 03 02 01.
  for (std::size_t i = 0; i < kLengthSize; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ReadLength(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kLengthSize; ++i) value |= std::uint32_t{in[i]} << (8 * i);
  return value;
}

}  // namespace

std::size_t Vst3StatePayloadSize(std::uint32_t componentSize, std::uint32_t controllerSize) {
  // Widened before adding, so two large 32-bit sizes are summed in size_t.
  return 2 * kLengthSize + std::size_t{componentSize} + std::size_t{controllerSize};
}

void JoinVst3State(const void* component, std::uint32_t componentSize, const void* controller,
                   std::uint32_t controllerSize, void* out) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  WriteLength(bytes, componentSize);
  // Skipped for an empty part, so a null source is never handed to memcpy.
  if (componentSize > 0) std::memcpy(bytes + kLengthSize, component, componentSize);
  bytes += kLengthSize + componentSize;
  WriteLength(bytes, controllerSize);
  if (controllerSize > 0) std::memcpy(bytes + kLengthSize, controller, controllerSize);
}

bool SplitVst3State(const void* payload, std::size_t size, Vst3StateParts& parts) {
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  if (bytes == nullptr || size < 2 * kLengthSize) return false;
  const std::uint32_t c = ReadLength(bytes);
  // Checked before k is read at offset 4 + c, so that read stays inside the payload; size >= 8
  // keeps the subtraction from wrapping.
  if (c > size - 2 * kLengthSize) return false;
  const std::uint32_t k = ReadLength(bytes + kLengthSize + c);
  // Exact match: with size 20 and c 5, k must be 7, so trailing bytes are refused too.
  if (k != size - 2 * kLengthSize - c) return false;
  parts.component = bytes + kLengthSize;
  parts.componentSize = c;
  parts.controller = bytes + 2 * kLengthSize + c;
  parts.controllerSize = k;
  return true;
}

}  // namespace torvalin::vst3
