#pragma once
// Folders of the library tree that a process left behind when it ended in
// the middle of a change: one parked under a bare number (or a passing name
// of the repair) by a renumbering, one still under the hidden name of a
// creation, import or deletion, or an entry folder beyond a gap in the
// numbers. No list shows them; only the repair puts them back in place, or
// removes what never answered success.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::presets {

// The passing names under which the repair renumbers folders.
constexpr const char* kRenumberingPrefix = ".renumbering-";

// The number of a child folder named <letter><digits> (with an optional "-"
// before the digits), or nothing.
std::optional<int32_t> childFolderNumber(const std::string& name, char letter);

// Where an interrupted renumbering parks a folder: under digits alone (the
// library's renames) or under a passing name of the repair.
bool isParkingName(const std::string& name);

// Among the child folders of one level (children named by `letter`), those
// a walk of the tree cannot list and a repair would place or remove.
std::vector<std::string> leftoverFolders(const std::vector<std::string>& names, char letter);

}  // namespace lumo::presets
