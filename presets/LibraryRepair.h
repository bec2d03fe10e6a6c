#pragma once
// Brings the folder tree under "save" back into the shape the library reads:
// a name file in every bank, sub-bank and preset folder, at least one child
// at every level (so an empty "save" becomes one default bank with one
// default sub-bank and preset), child folders named by their letter and a
// dense number from 0, and no stray files or empty stray folders.
//
// Nothing the user made is lost: a preset's "Parametres" and "Patch" files
// and every name file are kept wherever they are, a missing name file is
// added beside them (an existing one is never rewritten), a folder left
// under a bare number by an interrupted renumbering takes the next free
// place, and any other folder that holds such files is left untouched and
// reported. Folders under the hidden names of a creation, import or
// deletion that never finished (its process ended first) are removed: what
// they hold never answered success. It works on disk only; run it before the
// lists are read, while the library's lock file is held.
//
// Run by the only process using the library, it repairs the whole tree. With
// other processes running it puts back only what a process left in the
// middle of a change (its parked folders, the gap it left, the hidden
// folders of its unfinished work) and gives a bank or sub-bank left without
// a single entry (or a library without a folder) its default one, which
// takes nothing from anyone; it leaves everything else alone: the other
// processes' files, which a stray-file rule cannot tell from junk, and the
// entries their lists show where they are. Every default entry it makes
// appears whole, in one step, so no list ever shows one half made.
//
// Every folder it moves and every folder of unfinished work it removes is
// written to the log.

#include <string>
#include <vector>

namespace lumo::presets {

class PresetFileSettings;

struct LibraryRepairReport {
  // True when the lists read from the tree after the repair can differ from
  // those read before it (folders created or renamed, name files written).
  bool treeChanged = false;
  // Library paths of folders that hold preset data but have no place in the
  // tree; they are left as they are.
  std::vector<std::string> keptAside;
};

enum class RepairReach {
  WholeTree,  // no other process uses the library
  Remnants    // other processes may run: only what an interrupted change left
};

LibraryRepairReport repairLibraryTree(const PresetFileSettings& settings, RepairReach reach = RepairReach::WholeTree);

// Writes one line of what a repair did to the log: "Library repair: " and `text`.
void writeRepairLog(const std::string& text);

// True for the files that carry what the user made: a preset's text files
// and "Patch..." files (any case) and the three name files.
bool isUserDataFile(const std::string& name);

}  // namespace lumo::presets
