#pragma once
// Entries of one level found by name where several may bear it: an entry is
// its name and its rank, how many entries of that name come before it.
// Sorting keeps the order among equal names (it is stable) and a reload from
// the tree keeps it too, so name and rank find the same entry again.

#include <cstdint>
#include <string>

namespace lumo::presets {

// How many of the entries before `at` bear its name.
template <class NameAt>
int32_t rankAmongEqualNames(int32_t at, NameAt nameAt) {
  const std::string name = nameAt(at);
  int32_t rank = 0;
  for (int32_t k = 0; k < at; ++k) rank += nameAt(k) == name;
  return rank;
}

// The position of the `rank`-th of `count` entries named `name`; -1 when none.
template <class NameAt>
int32_t findByName(int32_t count, NameAt nameAt, const std::string& name, int32_t rank) {
  for (int32_t k = 0; k < count; ++k)
    if (nameAt(k) == name && rank-- == 0) return k;
  return -1;
}

}  // namespace lumo::presets
