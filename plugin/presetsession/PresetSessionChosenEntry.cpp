// An entry chosen in a list: the preset "Save As" writes over, the sub-bank
// or bank it makes a new entry in. It is the entry the list showed there,
// found by what it is, whatever names and places other programs gave it or
// its neighbours since; one that is gone is not replaced by the entry that
// took its name or its place. And the session's own position, where the
// lists no longer show its entry: the tool bar's "this" entry is then the
// session's own, gone, not the entry that took its index.

#include <string>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using namespace lumo::plugin::session;

PresetSession::SessionEntry PresetSession::chosenInTheLists(EntryLevel level, int32_t bank, int32_t subBank,
                                                            int32_t preset) const {
  const lumo::presets::LibraryLock libraryLock;
  const BankLibrary* lib = library();
  SessionEntry chosen;
  if (lib == nullptr) return chosen;
  int32_t s = level >= EntryLevel::SubBank ? subBank : -1;
  int32_t i = level == EntryLevel::Preset ? preset : -1;
  if (bank == lib->realBankCount() && level != EntryLevel::Preset) {
    // "All" is no entry of its own: a sub-bank or bank there means the real
    // one of the preset it shows (the session's, where it stands there).
    const bool standsThere = bankIndex_ == bank && (level == EntryLevel::Bank || subBankIndex_ == subBank);
    const int32_t gathered = level == EntryLevel::Bank ? (standsThere ? subBankIndex_.load() : 0) : subBank;
    const int32_t shown = standsThere ? presetIndex_.load() : 0;
    const lumo::presets::PresetRecord* record = lib->presetRecordAt(bank, gathered, shown);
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

PresetSession::OwnEntryFound PresetSession::findChosenEntry(const SessionEntry& chosen, EntryLevel level) {
  const lumo::presets::FolderIdentity* levels[3] = {&chosen.identity.bank, &chosen.identity.subBank,
                                                   &chosen.identity.preset};
  for (int k = 0; k <= int(level); ++k)
    if (!levels[k]->known()) {
      // The lists knew no folder there (none, or one in the middle of
      // another program's change): nothing says which entry was meant.
      OwnEntryFound found;
      found.removed = kEntryGoneMessage;
      return found;
    }
  return findOwnEntry(chosen, level);
}

bool PresetSession::standsWhereItsEntryWas(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset) const {
  if (library() == nullptr || !entry_.identity.known() || bank != bankIndex_) return false;
  if (level >= EntryLevel::SubBank && subBank != subBankIndex_) return false;
  if (level == EntryLevel::Preset && preset != presetIndex_) return false;
  return !addressesOwnEntry(level, bank, subBank, preset, true);
}

juce::String PresetSession::ownEntryGoneFrom(EntryLevel level, bool standsWhereItWas) const {
  if (!standsWhereItWas) return {};
  const OwnEntryFound own = findOwnEntry(entry_, level);
  return own.reached ? juce::String() : own.removed;
}

bool PresetSession::isFactoryBankInTheLists(int32_t bank) const {
  const lumo::presets::LibraryLock libraryLock;
  const BankLibrary* lib = library();
  return lib != nullptr && bank >= 0 && bank < lib->realBankCount() && !lib->isUserBank(bank);
}

}  // namespace lumo::plugin
