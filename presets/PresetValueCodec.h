#pragma once
// Turns a float parameter value into four integers and back, one integer per
// byte of the float's bit pattern (least significant byte first): each byte k
// is stored as byte * M[k] + A[k]. Decoding gives back every bit pattern
// exactly, NaN payloads and signed zeros included.

#include <array>
#include <cstdint>

namespace lumo::presets {

class PresetValueCodec {
 public:
  using Words = std::array<int32_t, 4>;

  static const PresetValueCodec& instance();

  Words encode(float value) const;
  void encode(float value, int32_t& w0, int32_t& w1, int32_t& w2, int32_t& w3) const;
  float decode(int32_t w0, int32_t w1, int32_t w2, int32_t w3) const;
  float decode(const Words& words) const { return decode(words[0], words[1], words[2], words[3]); }

 private:
  PresetValueCodec() = default;
};

}  // namespace lumo::presets
