#pragma once
// The bytes of one tagged chunk as bank files and the name snapshot hold
// it: four tag bytes, a 16-bit big-endian length, the payload.

#include <cstdint>
#include <string>

namespace lumo::testing {

inline std::string chunk(const std::string& tag, const std::string& payload) {
  std::string out = tag;
  out.push_back(static_cast<char>(payload.size() >> 8));
  out.push_back(static_cast<char>(payload.size() & 0xFF));
  return out + payload;
}

// A name snapshot as the library writes it: `chunks` and behind them the
// "CSUM" chunk with their checksum (FNV-1a, 64 bits, 16 hexadecimal digits).
inline std::string withChecksum(const std::string& chunks) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : chunks) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string digits;
  for (int shift = 60; shift >= 0; shift -= 4) digits.push_back(kDigits[(hash >> shift) & 0xF]);
  return chunks + chunk("CSUM", digits);
}

}  // namespace lumo::testing
