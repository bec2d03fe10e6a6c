#pragma once
// The bytes of one tagged chunk as bank files and the name snapshot hold
// it: four tag bytes, a 16-bit big-endian length, the payload.

#include <string>

namespace lumo::testing {

inline std::string chunk(const std::string& tag, const std::string& payload) {
  std::string out = tag;
  out.push_back(static_cast<char>(payload.size() >> 8));
  out.push_back(static_cast<char>(payload.size() & 0xFF));
  return out + payload;
}

}  // namespace lumo::testing
