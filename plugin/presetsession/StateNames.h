#pragma once
// The names of the library entry a sound came from, as the program record
// keeps them for the host's state chunk: "bank/sub-bank/preset" in its 98
// bytes. They are kept whole where the three fit, as every name the editor
// lets a user type does; longer ones (a bank file's) are cut to the
// editor's 31 bytes. States saved before names were kept whole hold at most
// 23 bytes of each. A name that may be so cut stands for any entry whose
// name begins with it, which the look-up of its entry weighs
// (presets/EntryByNames.h).

#include "plugin/model/ProgramRecord.h"
#include "presets/EntryByNames.h"

namespace lumo::plugin {

// The longest name kept whole whatever the others: the editor's limit.
inline constexpr std::size_t kLongestNameInState = 31;
// What states saved before names were kept whole kept of each.
inline constexpr std::size_t kNameKeptByOlderStates = 23;

void composeStateNames(ProgramRecord& record, const char* bank, const char* subBank, const char* preset);

// The names, split at the first two "/" (further ones belong to the preset
// name), each with whether it may be cut: of a record, or of a copy of its
// library path (kLibraryPathSize bytes).
lumo::presets::NamesInState stateNamesOf(const ProgramRecord& record);
lumo::presets::NamesInState stateNamesIn(const char* libraryPath);

}  // namespace lumo::plugin
