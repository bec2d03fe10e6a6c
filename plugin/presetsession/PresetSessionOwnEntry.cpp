// The session's own entry as the tool bar addresses it: "this preset",
// "this sub-bank", "this bank" mean the preset the session loaded, saved or
// made (or the one a chunk's names named), its sub-bank and its bank, found
// by what they are, whatever names and places other programs gave them since.

#include <string>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "plugin/presetsession/UnknownEntryTexts.h"
#include "presets/BankLibrary.h"
#include "presets/CrossProcessLock.h"
#include "presets/LibraryLock.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using namespace lumo::plugin::session;

bool PresetSession::addressesOwnEntry(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset,
                                      bool seenInAll) {
  // Names a chunk left to the worker are the session's before it looks.
  takeStateNamesLeft();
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
  if (!entry_.identity.known() && !entry_.fromNamesAlone()) return false;
  const std::string* names = entry_.names;
  const std::string shown[3] = {lib->getBankName(bankIndex_), lib->getSubBankName(bankIndex_, subBankIndex_),
                                lib->getPresetName(bankIndex_, subBankIndex_, presetIndex_)};
  for (int k = inAll ? 1 : 0; k <= int(level); ++k)
    if (shown[k] != names[k]) return false;
  return true;
}

bool PresetSession::holdsOwnEntry(SessionEntry& known) {
  takeStateNamesLeft();
  if (!known.identity.known() && !known.fromNamesAlone()) known = entry_;
  return known.identity.known() || known.fromNamesAlone();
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
    // A chunk's names that named nothing there (or no one entry) reach it never.
    found.removed = present == known.levelsKnown() && known.fromNamesAlone()
                        ? unknownSinceRestored(level, known.beyondKnown == SessionEntry::Beyond::Uncertain)
                        : removedMeanwhile(level, EntryLevel(present));
    return found;
  }
  found.names[0] = lib->getBankName(found.at.bank);
  if (present > 1) found.names[1] = lib->getSubBankName(found.at.bank, found.at.subBank);
  if (present > 2) found.names[2] = lib->getPresetName(found.at.bank, found.at.subBank, found.at.preset);
  for (int k = 0; k <= int(level); ++k)
    if (found.names[k] != known.names[k]) found.renamed = renamedMeanwhile(level, known.names, found.names);
  return found;
}

}  // namespace lumo::plugin
