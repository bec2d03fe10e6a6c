#include "presets/UniqueName.h"

namespace lumo::presets {

std::string uniqueName(const std::string& requested, const NameTaken& taken) {
  const bool empty = requested.empty();
  const std::string stem = empty ? std::string("Default") : requested;
  if (!empty && !taken(stem)) return stem;
  // The siblings are finite, so a free number is always found.
  for (unsigned long n = 0;; ++n) {
    const std::string candidate = stem + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace lumo::presets
