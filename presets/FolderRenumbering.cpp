/*
 * Binds the two-pass renumbering to one parent folder and runs it. folderRenamesIn wraps
 * renameLetterFolderToNumber, renameNumberToLetterFolder and a direct rename in closures that hold
 * the settings by reference, so the settings must outlive the renames. renumberFolders first
 * checks every bare name it will need, then parks each moved folder under its position's bare
 * number, and only then gives each bare number its lettered name. A failure while parking is
 * rolled back; a failure in the last pass is marked per position.
 */
#include "presets/FolderRenumbering.h"

#include <memory>
#include <set>

#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"

namespace lumo::presets {
namespace {

std::set<std::string> entryNames(const PresetFileSettings& settings, const std::string& parent) {
  const std::vector<std::string> listed = listChildNames(settings, parent, ChildKind::FilesAndFolders);
  return std::set<std::string>(listed.begin(), listed.end());
}

}  // namespace

FolderRenames folderRenamesIn(const PresetFileSettings& settings, const std::string& parent, char letter) {
  // Shared so every copy of the renames sees one listing. It is taken at the first bareExists call
  // and then kept, so it shows the folder as it stood then, not after later renames.
  auto existing = std::make_shared<std::set<std::string>>();
  auto listed = std::make_shared<bool>(false);
  FolderRenames renames;
  renames.toBare = [&settings, parent, letter](int32_t from, int32_t to) {
    return renameLetterFolderToNumber(settings, parent, letter, from, to);
  };
  renames.fromBare = [&settings, parent, letter](int32_t n) {
    return renameNumberToLetterFolder(settings, parent, letter, n);
  };
  renames.backFromBare = [&settings, parent, letter](int32_t bare, int32_t to) {
    auto file = CCPFileIO::create(&settings);
    return file->rename(parent.c_str(), std::to_string(bare).c_str(),
                        (std::string(1, letter) + std::to_string(to)).c_str());
  };
  renames.bareExists = [&settings, parent, existing, listed](int32_t n) {
    if (!*listed) {
      *existing = entryNames(settings, parent);
      *listed = true;
    }
    return existing->count(std::to_string(n)) > 0;
  };
  return renames;
}

bool renumberFolders(std::vector<int32_t>& numbers, const FolderRenames& renames) {
  const int32_t count = static_cast<int32_t>(numbers.size());
  for (int32_t p = 0; p < count; ++p)
    if (numbers[static_cast<std::size_t>(p)] != p && renames.bareExists(p)) return false;

  // Example: numbers {2, 0} park P2 as "0" and P0 as "1". The second pass makes them P0 and P1,
  // leaving numbers {0, 1}.
  std::vector<int32_t> parked;
  for (int32_t p = 0; p < count; ++p) {
    const int32_t from = numbers[static_cast<std::size_t>(p)];
    if (from == p) continue;
    if (renames.toBare(from, p) != 0) {
      // Put back what moved so far: the disk stays as the lists knew it.
      for (int32_t q : parked) renames.backFromBare(q, numbers[static_cast<std::size_t>(q)]);
      return false;
    }
    parked.push_back(p);
  }
  bool allPlaced = true;
  for (int32_t p : parked) {
    if (renames.fromBare(p) != 0) {
      numbers[static_cast<std::size_t>(p)] = -1;  // left under the bare number p
      allPlaced = false;
      continue;
    }
    numbers[static_cast<std::size_t>(p)] = p;
  }
  return allPlaced;
}

}  // namespace lumo::presets
