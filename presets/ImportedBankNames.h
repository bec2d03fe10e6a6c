#pragma once
// A bank file may hold two sub-banks of one name, or two presets of one name
// in a sub-bank (a file another program wrote, or one exported from a
// library an older version filled so). The library never takes such a pair
// in: no name, nor a state's names, could tell the two apart, and a save
// meant for one would land on the other. On import the later of the two (in
// the file's order) gets the first free name, as a creation would give it;
// the file itself is not changed.

#include <string>
#include <vector>

namespace lumo::presets {

class PresetBank;

// Renames the doubles of a bank read from a bank file; answers, for the
// user, each one renamed ("the preset "Pad" of the sub-bank "Keys" as
// "Pad0"").
std::vector<std::string> giveImportedNamesUniqueNames(PresetBank& bank);

}  // namespace lumo::presets
