#pragma once
// The chunk tags of the bank files and of the library's name snapshot, and
// the way both write counts: decimal text of at least two digits ("%.2d").

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumo::presets {

namespace tags {
constexpr const char* kBankCount = "NBBK";
constexpr const char* kBank = "BANK";
constexpr const char* kBankType = "TYPE";
constexpr const char* kSubBankCount = "NBSB";
constexpr const char* kSubBank = "SBNK";
constexpr const char* kPresetCount = "NBPR";
constexpr const char* kPreset = "PRST";
constexpr const char* kParameterCount = "NBPA";
constexpr const char* kParameterName = "PARA";
constexpr const char* kParameterValue = "PARV";
}  // namespace tags

inline std::string chunkCountText(int32_t count) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", static_cast<int>(count));
  return text;
}

}  // namespace lumo::presets
