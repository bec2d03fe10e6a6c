#include "presets/PresetValueCodec.h"

#include <cstring>

namespace lumo::presets {
namespace {

// Per byte: multiplier, addend and the constant decoding subtracts
// (addend / multiplier). These numbers are part of the preset file format.
constexpr std::array<int32_t, 4> kMultiplier = {7, 13, 29, 3};
constexpr std::array<int32_t, 4> kAddend = {1301, 4007, 911, 2563};
constexpr std::array<int32_t, 4> kDecodeOffset = {1301 / 7, 4007 / 13, 911 / 29, 2563 / 3};

static_assert(255 * 29 + 4007 < 100000, "encoded words stay small");

}  // namespace

const PresetValueCodec& PresetValueCodec::instance() {
  static const PresetValueCodec codec;
  return codec;
}

PresetValueCodec::Words PresetValueCodec::encode(float value) const {
  uint32_t pattern = 0;
  std::memcpy(&pattern, &value, sizeof pattern);
  Words words{};
  for (int k = 0; k < 4; ++k) {
    const int32_t byte = static_cast<int32_t>((pattern >> (8 * k)) & 0xFFu);
    words[k] = byte * kMultiplier[k] + kAddend[k];
  }
  return words;
}

void PresetValueCodec::encode(float value, int32_t& w0, int32_t& w1, int32_t& w2, int32_t& w3) const {
  const Words words = encode(value);
  w0 = words[0];
  w1 = words[1];
  w2 = words[2];
  w3 = words[3];
}

float PresetValueCodec::decode(int32_t w0, int32_t w1, int32_t w2, int32_t w3) const {
  const Words words = {w0, w1, w2, w3};
  uint32_t pattern = 0;
  for (int k = 0; k < 4; ++k) {
    // Damaged numbers from a file must not spill into the other bytes.
    const uint32_t byte = static_cast<uint32_t>(words[k] / kMultiplier[k] - kDecodeOffset[k]) & 0xFFu;
    pattern |= byte << (8 * k);
  }
  float value = 0.0f;
  std::memcpy(&value, &pattern, sizeof value);
  return value;
}

}  // namespace lumo::presets
