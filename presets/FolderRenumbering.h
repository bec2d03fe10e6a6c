#pragma once
// The two-pass renaming that makes folder numbers equal list positions:
// first every moved folder goes to a bare number (a name no library folder
// uses), then every bare number becomes its lettered name, so no rename ever
// targets a folder still in use.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumo::presets {

using RenameToBare = std::function<int32_t(int32_t from, int32_t to)>;
using RenameFromBare = std::function<int32_t(int32_t number)>;

// `numbers[p]` is the folder number of the entry at position p. A number is
// set to its position only when its folder really moved there, so the list
// never claims a folder it does not own. True when every rename succeeded.
bool renumberFolders(std::vector<int32_t>& numbers, const RenameToBare& toBare, const RenameFromBare& fromBare);

// Byte order of names as unsigned bytes; a prefix sorts first.
inline bool nameBefore(const std::string& a, const std::string& b) { return a < b; }

}  // namespace lumo::presets
