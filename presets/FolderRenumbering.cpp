#include "presets/FolderRenumbering.h"

namespace lumo::presets {

bool renumberFolders(std::vector<int32_t>& numbers, const RenameToBare& toBare, const RenameFromBare& fromBare) {
  bool allMoved = true;
  std::vector<int32_t> parked;
  for (int32_t p = 0; p < static_cast<int32_t>(numbers.size()); ++p) {
    if (numbers[static_cast<std::size_t>(p)] == p) continue;
    if (toBare(numbers[static_cast<std::size_t>(p)], p) != 0) {
      allMoved = false;
      continue;
    }
    numbers[static_cast<std::size_t>(p)] = -1;  // parked under the bare number p
    parked.push_back(p);
  }
  for (int32_t p : parked) {
    if (fromBare(p) != 0) {
      allMoved = false;
      continue;
    }
    numbers[static_cast<std::size_t>(p)] = p;
  }
  return allMoved;
}

}  // namespace lumo::presets
