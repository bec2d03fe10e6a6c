#pragma once
// Reads the library's lists from the folder tree under "save": banks P0,
// P1, ... as long as the folder exists, in each its sub-banks B0, B1, ...
// and in each of those its presets I0, I1, ..., every entry named by the
// first token of its name file. An entry whose name file cannot be read
// keeps its place (so list positions stay equal to folder numbers and no new
// entry is ever made in its folder), is listed under the default name of its
// level and is reported.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presets/PresetBank.h"

namespace lumo::presets {

class PresetFileSettings;

struct LibraryTreeWalk {
  std::vector<std::unique_ptr<PresetBank>> banks;
  // Library paths of the name files that could not be read, in walk order.
  std::vector<std::string> damaged;
  // Library paths of the folders a process left in the middle of a change
  // (LeftoverFolders.h): entries the lists cannot show until a repair.
  std::vector<std::string> leftovers;
};

LibraryTreeWalk walkLibraryTree(const PresetFileSettings& settings);

// The tree's folders down to the preset folders, found without reading a
// single name file: what a snapshot of it must count, and the leftovers.
struct LibraryShape {
  std::vector<std::vector<int32_t>> presetCounts;  // per bank, per sub-bank
  std::vector<std::string> leftovers;
};

LibraryShape scanLibraryShape(const PresetFileSettings& settings);

// The names of one level of the tree, in folder order, as a walk would list
// them now: the banks, the sub-banks of bank P<bank>, or the presets of its
// sub-bank B<subBank>. Changes check their lists against these, which cost a
// few small reads rather than a walk of the whole tree. `leftovers`, when
// given, receives the library paths of that level's leftover folders.
std::vector<std::string> bankNamesOnDisk(const PresetFileSettings& settings,
                                         std::vector<std::string>* leftovers = nullptr);
std::vector<std::string> subBankNamesOnDisk(const PresetFileSettings& settings, int32_t bank,
                                            std::vector<std::string>* leftovers = nullptr);
std::vector<std::string> presetNamesOnDisk(const PresetFileSettings& settings, int32_t bank, int32_t subBank,
                                           std::vector<std::string>* leftovers = nullptr);

// The names of the preset in folder I<preset> of B<subBank> of P<bank> and
// of its sub-bank and bank, as their name files give them now (a level's
// default name where a file cannot be read, as a walk would list it).
std::array<std::string, 3> entryNamesOnDisk(const PresetFileSettings& settings, int32_t bank, int32_t subBank,
                                            int32_t preset);

}  // namespace lumo::presets
