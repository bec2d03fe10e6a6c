#pragma once
// Names that no sibling bears: the requested name itself, else the name
// followed by 0, 1, 2, ... in decimal; an empty request gives the first free
// "Default" followed by a number.

#include <functional>
#include <string>

namespace lumo::presets {

using NameTaken = std::function<bool(const std::string&)>;

std::string uniqueName(const std::string& requested, const NameTaken& taken);

// What the user is told when a name is refused because a sibling bears it.
inline constexpr const char* kRenameRefusedTitle = "Unable to rename";
inline constexpr const char* kNameTakenMessage = "This name is already taken. Please choose another one.";

}  // namespace lumo::presets
