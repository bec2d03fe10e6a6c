/*
 * Gives the doubled sub-bank and preset names of an imported bank fresh names through one routine,
 * renameDoubles, driven by callbacks that read, set and report the name at a position. Sub-banks
 * are handled first, then each sub-bank's presets, and the messages are gathered in that order.
 */
#include "presets/ImportedBankNames.h"

#include <algorithm>
#include <functional>

#include "presets/PresetBank.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/UniqueName.h"

namespace lumo::presets {
namespace {

// Gives every later bearer of a name among `count` siblings the first name
// none of them bears; `renamed` hears each one (its old and new name).
void renameDoubles(int32_t count, const std::function<std::string(int32_t)>& nameAt,
                   const std::function<void(int32_t, const std::string&)>& rename,
                   const std::function<void(const std::string&, const std::string&)>& renamed) {
  std::vector<std::string> names;
  for (int32_t k = 0; k < count; ++k) names.push_back(nameAt(k));
  for (std::size_t k = 1; k < names.size(); ++k) {
    const auto before = names.begin() + static_cast<std::ptrdiff_t>(k);
    // Only a name that an earlier sibling already bears is renamed, so its first bearer keeps it:
    // for "Pad", "Pad", "Pad" the second and third get new names.
    if (std::find(names.begin(), before, names[k]) == before) continue;
    // The candidate is tested against every sibling, later ones included. Because names[k] is
    // overwritten below, each new name is also seen by the tests for later doubles, so two renamed
    // siblings never share one.
    const std::string unique = uniqueName(
        names[k], [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); });
    renamed(names[k], unique);
    rename(static_cast<int32_t>(k), unique);
    names[k] = unique;
  }
}

}  // namespace

std::vector<std::string> giveImportedNamesUniqueNames(PresetBank& bank) {
  std::vector<std::string> told;
  renameDoubles(
      bank.subBankCount(), [&](int32_t s) { return bank.subBankAt(s)->name(); },
      [&](int32_t s, const std::string& name) { static_cast<void>(bank.subBankAt(s)->setName(name)); },
      [&](const std::string& was, const std::string& now) {
        told.push_back("the sub-bank \"" + was + "\" as \"" + now + "\"");
      });
  for (int32_t s = 0; s < bank.subBankCount(); ++s) {
    PresetSubBank& subBank = *bank.subBankAt(s);
    renameDoubles(
        subBank.presetCount(), [&](int32_t i) { return subBank.presetAt(i)->name(); },
        [&](int32_t i, const std::string& name) { static_cast<void>(subBank.presetAt(i)->setName(name.c_str())); },
        [&](const std::string& was, const std::string& now) {
          told.push_back("the preset \"" + was + "\" of the sub-bank \"" + subBank.name() + "\" as \"" + now + "\"");
        });
  }
  return told;
}

}  // namespace lumo::presets
