/*
 * Packs an entry's three names into a program record's library path as "bank/sub-bank/preset" and
 * splits them out again. composeStateNames keeps the names whole when all three fit the field and
 * otherwise cuts each to kLongestNameInState; stateNamesIn reverses this and marks which names may
 * have been cut, so the entry look-up can treat them as prefixes.
 */
#include "plugin/presetsession/StateNames.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumo::plugin {
namespace {

// Length of a text that may lack a NUL within `limit` bytes: 0 for null, else up to the first NUL,
// or `limit` if there is none.
std::size_t lengthWithin(const char* text, std::size_t limit) {
  if (text == nullptr) return 0;
  const void* end = std::memchr(text, '\0', limit);
  return end != nullptr ? std::size_t(static_cast<const char*>(end) - text) : limit;
}

}  // namespace

// Example: names of 40, 10 and 50 bytes need 102 bytes, which is more than 97, so the bank and
// preset are cut to 31 and the text is 74 bytes; names of 20, 20 and 20 need 62 bytes and stay
// whole.
void composeStateNames(ProgramRecord& record, const char* bank, const char* subBank, const char* preset) {
  // The last byte of the field stays 0: the text holds at most 97 bytes.
  constexpr std::size_t kRoom = kLibraryPathSize - 1;
  const char* parts[] = {bank, subBank, preset};
  std::size_t lengths[3];
  std::size_t whole = 2;  // the two "/"
  for (int part = 0; part < 3; ++part) whole += lengths[part] = lengthWithin(parts[part], kRoom);
  if (whole > kRoom)
    for (std::size_t& length : lengths) length = std::min(length, kLongestNameInState);
  // Zeroing the whole field first leaves every byte after the text NUL, so no earlier path's tail
  // survives.
  std::memset(record.libraryPath, 0, kLibraryPathSize);
  std::size_t used = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) record.libraryPath[used++] = '/';
    if (lengths[part] > 0) std::memcpy(record.libraryPath + used, parts[part], lengths[part]);
    used += lengths[part];
  }
}

lumo::presets::NamesInState stateNamesOf(const ProgramRecord& record) { return stateNamesIn(record.libraryPath); }

lumo::presets::NamesInState stateNamesIn(const char* libraryPath) {
  lumo::presets::NamesInState state;
  const std::string text(libraryPath, lengthWithin(libraryPath, kLibraryPathSize - 1));
  std::size_t from = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t slash = part < 2 ? text.find('/', from) : std::string::npos;
    const std::size_t to = std::min(slash, text.size());
    // With fewer than two "/" the later parts come out empty: for "A", `from` becomes 2, past the
    // size of 1, and the min calls give an empty substring instead of throwing.
    state.names[part] = text.substr(std::min(from, text.size()), to - std::min(from, to));
    from = to + 1;
  }
  // A state that cut its names cut them to the editor's limit, one saved
  // before names were kept whole to 23 bytes (which every name then fitted).
  bool anyLonger = false, noneLongerThanOlderStatesKept = true;
  for (const std::string& name : state.names) {
    anyLonger = anyLonger || name.size() > kLongestNameInState;
    noneLongerThanOlderStatesKept = noneLongerThanOlderStatesKept && name.size() <= kNameKeptByOlderStates;
  }
  for (int part = 0; part < 3; ++part) {
    const std::size_t length = state.names[part].size();
    // A 31-byte name counts as possibly cut only when no name is longer, since a cut happens only
    // when none stays over 31; a 23-byte name counts as possibly cut only when none is over 23, as
    // in an older state.
    state.mayBeCut[part] = (!anyLonger && length == kLongestNameInState) ||
                           (noneLongerThanOlderStatesKept && length == kNameKeptByOlderStates);
  }
  return state;
}

}  // namespace lumo::plugin
