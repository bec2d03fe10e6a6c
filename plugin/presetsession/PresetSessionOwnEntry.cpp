// The session's own entry as the tool bar addresses it: "this preset",
// "this sub-bank", "this bank" mean the preset the session loaded, saved or
// made (or the one a chunk's names named), its sub-bank and its bank, found
// by what they are, whatever names and places other programs gave them since.

#include <string>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/CrossProcessLock.h"
#include "presets/LibraryLock.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using namespace lumo::plugin::session;

bool PresetSession::addressesOwnEntry(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset,
                                      bool seenInAll) const {
  const BankLibrary* lib = library();
  if (lib == nullptr || bank != bankIndex_) return false;
  if (level != EntryLevel::Bank && subBank != subBankIndex_) return false;
  if (level == EntryLevel::Preset && preset != presetIndex_) return false;
  // "All" is no entry of its own, and changes none: only a preset seen
  // there is the session's.
  const bool inAll = bankIndex_ >= lib->realBankCount();
  if (inAll && (!seenInAll || level != EntryLevel::Preset)) return false;
  // The lists (as the caller saw them) show the session's preset there, by
  // the names the session knows it by: a position whose preset another
  // program renamed there stays the session's, one that shows another
  // preset (a chunk's position naming another than its names) does not.
  const std::string* names = entry_.names;
  const std::string chunkNames[3] = {savedBankName_, savedSubBankName_, savedPresetName_};
  if (!entry_.identity.known()) {
    if (!namesAwaitTheirEntry_) return false;
    names = chunkNames;
  }
  const std::string shown[3] = {lib->getBankName(bankIndex_), lib->getSubBankName(bankIndex_, subBankIndex_),
                                lib->getPresetName(bankIndex_, subBankIndex_, presetIndex_)};
  for (int k = inAll ? 1 : 0; k <= int(level); ++k)
    if (shown[k] != names[k]) return false;
  return true;
}

bool PresetSession::holdsOwnEntry(SessionEntry& known) {
  takeTheEntryTheNamesName(lumo::presets::CrossProcessLock::kChangeWait);
  if (!known.identity.known()) known = entry_;
  return known.identity.known();
}

PresetSession::OwnEntryFound PresetSession::findOwnEntry(const SessionEntry& known, EntryLevel level) {
  BankLibrary* lib = library();
  OwnEntryFound found;
  found.at = lib->findEntry(known.identity);
  const int32_t levels[3] = {found.at.bank, found.at.subBank, found.at.preset};
  int present = 0;
  while (present < 3 && levels[present] >= 0) ++present;
  found.reached = present > int(level);
  if (!found.reached) {
    found.removed = removedMeanwhile(level, EntryLevel(present));
    return found;
  }
  found.names[0] = lib->getBankName(found.at.bank);
  if (present > 1) found.names[1] = lib->getSubBankName(found.at.bank, found.at.subBank);
  if (present > 2) found.names[2] = lib->getPresetName(found.at.bank, found.at.subBank, found.at.preset);
  for (int k = 0; k <= int(level); ++k)
    if (found.names[k] != known.names[k]) found.renamed = renamedMeanwhile(level, known.names, found.names);
  return found;
}

bool PresetSession::takeTheEntryTheNamesName(std::chrono::milliseconds wait) {
  const lumo::presets::LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (!namesAwaitTheirEntry_ || lib == nullptr) return true;
  // The lists are made to agree with the disk first, so that the names find
  // the entry that bears them now, not one that bore them before.
  const BankLibrary::ChangeScope caughtUp(*lib, nullptr, wait);
  if (!caughtUp.held()) return false;
  namesAwaitTheirEntry_ = false;
  BankLibrary::Position at;
  const int32_t banks = lib->bankCount();
  for (int32_t b = 0; b < banks && at.bank < 0; ++b)
    if (lib->getBankName(b) == savedBankName_) at.bank = b;
  for (int32_t s = 0; at.bank >= 0 && s < lib->getSubBankCount(at.bank) && at.subBank < 0; ++s)
    if (lib->getSubBankName(at.bank, s) == savedSubBankName_) at.subBank = s;
  for (int32_t i = 0; at.subBank >= 0 && i < lib->getPresetCount(at.bank, at.subBank) && at.preset < 0; ++i)
    if (lib->getPresetName(at.bank, at.subBank, i) == savedPresetName_) at.preset = i;
  if (at.preset < 0) return true;  // they name no preset: a save makes the entries
  // The sub-bank's and preset's lists too (the scope that caught up looked
  // at the banks).
  const BankLibrary::ChangeScope onTheWay(*lib, &at);
  if (at.preset < 0) return true;
  // The position stays the chunk's own (its values may name another).
  if (at.bank == lib->realBankCount()) {
    const lumo::presets::PresetRecord* record = lib->presetRecordAt(at.bank, at.subBank, at.preset);
    if (record == nullptr) return true;
    at = {record->originBank, record->originSubBank, record->originPreset};
  }
  takeEntryAt(at.bank, at.subBank, at.preset);
  return true;
}

}  // namespace lumo::plugin
