#pragma once
// Names that no sibling bears: the requested name itself, else the name
// followed by 0, 1, 2, ... in decimal; an empty request gives the first free
// "Default" followed by a number.

#include <functional>
#include <string>

namespace lumo::presets {

using NameTaken = std::function<bool(const std::string&)>;

std::string uniqueName(const std::string& requested, const NameTaken& taken);

}  // namespace lumo::presets
