// The entry a save at given indices means: the preset "Save As" writes
// over, the sub-bank or bank it makes a new entry in. Where the indices are
// the session's position and the lists show its own entry there, it is the
// session's own, found by what it is. Otherwise it is the entry the caller's
// list showed there, found by what it was when the lists were read,
// whatever names and places other programs gave it or its neighbours since;
// one that is gone is not replaced by the entry that took its name or place.
// And where the indices are the session's position but its own entry is gone
// from there, the tool bar's "this" entry is gone: nothing is saved into the
// entry that took its index.

#include <string>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using namespace lumo::plugin::session;

PresetSession::EntryAsked PresetSession::entryAskedAt(EntryLevel level, int32_t bank, int32_t subBank,
                                                      int32_t preset) {
  const lumo::presets::LibraryLock libraryLock;
  const BankLibrary* lib = library();
  EntryAsked asked;
  asked.level = level;
  if (lib == nullptr) return asked;
  asked.own = addressesOwnEntry(level, bank, subBank, preset);
  asked.standsWhereItWas = !asked.own && standsWhereItsEntryWas(level, bank, subBank, preset);
  asked.known = entry_;
  if (asked.own) return asked;
  asked.chosen = chosenInTheLists(level, bank, subBank, preset);
  if (asked.standsWhereItWas) return asked;  // whether its own entry is gone is seen under the scope
  if (level == EntryLevel::Preset && bank >= lib->realBankCount()) asked.refused = kSeenInAllMessage;
  else if (bank < lib->realBankCount() && !lib->isUserBank(bank)) asked.refused = kFactoryBankMessage;
  return asked;
}

PresetSession::OwnEntryFound PresetSession::reachEntryAsked(EntryAsked& asked) {
  OwnEntryFound found;
  if (asked.own && holdsOwnEntry(asked.known)) return findOwnEntry(asked.known, asked.level);
  if (asked.standsWhereItWas) {
    found = findOwnEntry(asked.known, asked.level);
    // Still there, elsewhere (the indices name another entry by the host's
    // doing, say): the entry shown at the indices, as for any other.
    if (!found.reached) return found;
  }
  const lumo::presets::FolderIdentity* levels[3] = {&asked.chosen.identity.bank, &asked.chosen.identity.subBank,
                                                   &asked.chosen.identity.preset};
  for (int k = 0; k <= int(asked.level); ++k)
    if (!levels[k]->known()) {
      // The lists knew no folder there (none, or one in the middle of
      // another program's change): nothing says which entry was meant.
      found = OwnEntryFound{};
      found.removed = kEntryGoneMessage;
      return found;
    }
  return findOwnEntry(asked.chosen, asked.level);
}

PresetSession::SessionEntry PresetSession::chosenInTheLists(EntryLevel level, int32_t bank, int32_t subBank,
                                                            int32_t preset) const {
  const lumo::presets::LibraryLock libraryLock;
  const BankLibrary* lib = library();
  SessionEntry chosen;
  if (lib == nullptr) return chosen;
  int32_t s = level >= EntryLevel::SubBank ? subBank : -1;
  const int32_t i = level == EntryLevel::Preset ? preset : -1;
  if (bank == lib->realBankCount() && level != EntryLevel::Preset) {
    // "All" is no entry of its own: a sub-bank or bank there means the real
    // one of the preset it shows (the session's, where it stands there).
    const bool standsThere = bankIndex_ == bank && (level == EntryLevel::Bank || subBankIndex_ == subBank);
    const int32_t gathered = level == EntryLevel::Bank ? (standsThere ? subBankIndex_.load() : 0) : subBank;
    const lumo::presets::PresetRecord* record =
        lib->presetRecordAt(bank, gathered, standsThere ? presetIndex_.load() : 0);
    if (record == nullptr) return chosen;
    bank = record->originBank;
    if (s >= 0) s = record->originSubBank;
  }
  chosen.identity = lib->listedIdentityAt(bank, s, i);
  chosen.names[0] = lib->getBankName(bank);
  if (s >= 0) chosen.names[1] = lib->getSubBankName(bank, s);
  if (i >= 0) chosen.names[2] = lib->getPresetName(bank, s, i);
  return chosen;
}

bool PresetSession::standsWhereItsEntryWas(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset) {
  if (library() == nullptr || !entry_.identity.known() || bank != bankIndex_) return false;
  if (level >= EntryLevel::SubBank && subBank != subBankIndex_) return false;
  if (level == EntryLevel::Preset && preset != presetIndex_) return false;
  return !addressesOwnEntry(level, bank, subBank, preset, true);
}

}  // namespace lumo::plugin
