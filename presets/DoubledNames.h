#pragma once
// Two entries of one level that bear one name: two banks, two sub-banks of a
// bank or two presets of a sub-bank. No change of the library makes such a
// pair, but an entry that a process ended in the middle of a change left
// hidden can meet, once put back, an entry that took its name meanwhile.
// After a repair the later of the two (in folder order) gets the first free
// name, as a creation would give it, in its name file and in the lists, and
// the log says so.

#include <string>
#include <vector>

#include "presets/LibrarySnapshot.h"

namespace lumo::presets {

class PresetFileSettings;

// `banks` are lists just read from the tree (positions equal folder
// numbers). An entry listed under its level's default name because its name
// file could not be read (`unreadable` holds the library paths of such name
// files) keeps it and counts for no other. Answers the library paths of the
// name files written.
std::vector<std::string> giveDoubledNamesUniqueNames(const PresetFileSettings& settings, BankList& banks,
                                                     const std::vector<std::string>& unreadable);

}  // namespace lumo::presets
