#pragma once
// The numbers of the editor's pictures. A number above 65535 names the
// picture of its low 16 bits (99000 is 33464). 4500, named by a button look,
// and 99006 (33470), named by the MIDI-learn choices, have no picture.

#include <array>
#include <utility>

namespace lumo::editor::tables {

// Inclusive ranges of the resource numbers that have a picture.
inline constexpr std::array<std::pair<int, int>, 28> kBitmapResourceRanges = {{
    {129, 155},   {158, 169},   {200, 200},   {300, 301},   {1000, 1001}, {1100, 1101}, {1200, 1201},
    {2001, 2044}, {2122, 2123}, {3001, 3079}, {3085, 3092}, {3122, 3123}, {4000, 4009}, {4100, 4109},
    {4200, 4209}, {4501, 4511}, {4513, 4517}, {4617, 4617}, {4717, 4717}, {5001, 5004}, {5101, 5104},
    {5201, 5204}, {5301, 5304}, {7000, 7010}, {8000, 8005}, {9000, 9001}, {33464, 33469}, {33564, 33566},
}};

constexpr bool hasBitmapResource(int resourceId) {
  for (const auto& [first, last] : kBitmapResourceRanges) {
    if (resourceId >= first && resourceId <= last) return true;
  }
  return false;
}

// The number whose picture a name of the editor loads.
constexpr int resourceOf(int id) { return id & 0xFFFF; }

// Skins shift the main panel's pictures by 0, 100 or 200.
inline constexpr std::array<int, 3> kSkinOffsets = {0, 100, 200};
inline constexpr int kClosedBackground = 1000;  // + skin: full editor picture of page 0
inline constexpr int kOpenBackground = 1001;    // + skin: full editor picture of page 1
inline constexpr int kPageFlipFrames = 4000;    // + skin + 0..9

}  // namespace lumo::editor::tables
