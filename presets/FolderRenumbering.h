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

class PresetFileSettings;

struct FolderRenames {
  std::function<int32_t(int32_t from, int32_t to)> toBare;      // <L><from> -> <to>
  std::function<int32_t(int32_t number)> fromBare;              // <n> -> <L><n>
  std::function<int32_t(int32_t bare, int32_t to)> backFromBare;  // <bare> -> <L><to>
  std::function<bool(int32_t number)> bareExists;
};

// The renames of the lettered child folders of `parent` (letter 'P', 'B' or 'I').
FolderRenames folderRenamesIn(const PresetFileSettings& settings, const std::string& parent, char letter);

// `numbers[p]` is the folder number of the entry at position p. When a bare
// name is already taken, or a move to a bare name fails, nothing is left
// moved and the numbers stay as they were; a number is set to its position
// only when its folder really got there, so the list never claims a folder
// it does not own. True when every folder reached its position.
[[nodiscard]] bool renumberFolders(std::vector<int32_t>& numbers, const FolderRenames& renames);

// Byte order of names as unsigned bytes; a prefix sorts first.
inline bool nameBefore(const std::string& a, const std::string& b) { return a < b; }

}  // namespace lumo::presets
