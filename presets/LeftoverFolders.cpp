/*
 * Picks out, among a folder's child names, those the numbered walk would not reach but that look
 * like the library's own: names isUnfinishedWorkName accepts, parking names (digits only or
 * starting with kRenumberingPrefix), and lettered numbers lying past a gap.
 */
#include "presets/LeftoverFolders.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "presets/LibraryFolders.h"

namespace lumo::presets {

std::optional<int32_t> childFolderNumber(const std::string& name, char letter) {
  if (name.size() < 2 || name[0] != letter) return std::nullopt;
  std::size_t at = 1;
  const bool negative = name[at] == '-';
  if (negative) ++at;
  // At most nine digits are read, so the value fits an int32_t without overflow. A "P" or "P-"
  // with no digits is refused.
  if (at == name.size() || name.size() - at > 9) return std::nullopt;
  int32_t value = 0;
  for (; at < name.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(name[at]))) return std::nullopt;
    value = value * 10 + (name[at] - '0');
  }
  return negative ? -value : value;
}

bool isParkingName(const std::string& name) {
  const bool digitsOnly = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  return digitsOnly || name.rfind(kRenumberingPrefix, 0) == 0;
}

std::vector<std::string> leftoverFolders(const std::vector<std::string>& names, char letter) {
  const std::set<std::string> present(names.begin(), names.end());
  // The walk lists <letter>0, <letter>1, ... up to the first gap.
  std::set<std::string> listed;
  // Each name listed grows the set, so the next name tried is the letter plus the count. With P0,
  // P1 and P3 present, the walk stops at P2, and P3 becomes a leftover.
  for (std::string next = letter + std::string("0"); present.count(next) > 0;
       next = letter + std::to_string(listed.size()))
    listed.insert(next);
  std::vector<std::string> leftovers;
  for (const std::string& name : names) {
    if (listed.count(name) > 0) continue;
    if (isUnfinishedWorkName(name) || isParkingName(name) || childFolderNumber(name, letter))
      leftovers.push_back(name);
  }
  return leftovers;
}

}  // namespace lumo::presets
