#pragma once
// The order of the library's banks: by name in byte order, except that a
// user bank never goes before a factory bank. That relation is no strict
// weak ordering when user and factory banks mix (a user bank "A" neither
// goes before a factory bank "B" nor after it, while both compare with a
// third bank), so the list is ordered by one fixed procedure rather than by a
// general-purpose sort: insertion for runs of up to 32 banks, stable merging
// of the runs for longer lists.

#include <cstddef>
#include <memory>
#include <vector>

namespace lumo::presets {

class PresetBank;

// True when bank a goes before bank b.
bool bankGoesBefore(const PresetBank& a, const PresetBank& b);

void orderBanks(std::vector<std::unique_ptr<PresetBank>>& banks);

constexpr std::size_t kBankInsertionRun = 32;

}  // namespace lumo::presets
