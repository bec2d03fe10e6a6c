// Where the session stands: the library's counts and names as the editor
// asks for them, the current and saved names, the position found again by
// them after the library changed, and the record's program name.

#include "plugin/presetsession/PresetSession.h"

#include <cstring>
#include <string>

#include "plugin/presetsession/SessionHelpers.h"
#include "plugin/presetsession/StateNames.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using lumo::presets::CCPFileIO;
using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using namespace lumo::plugin::session;

// Only binds the collaborators, by reference except the settings pointer. None is owned, so each
// must outlive the session.
PresetSession::PresetSession(EngineThreads& threads, const Collaborators& collaborators)
    : threads_(threads),
      host_(collaborators.host),
      program_(collaborators.program),
      link_(collaborators.link),
      worker_(collaborators.worker),
      fileSettings_(collaborators.fileSettings) {}

// ---- queries ----

int32_t PresetSession::bankCount() const { return library() ? library()->bankCount() : 0; }
int32_t PresetSession::subBankCount(int32_t bank) const { return library() ? library()->getSubBankCount(bank) : 0; }
// Unlike the bank and sub-bank counts, which answer 0, the preset count answers -1 when there is
// no library.
int32_t PresetSession::presetCount(int32_t bank, int32_t subBank) const {
  return library() ? library()->getPresetCount(bank, subBank) : -1;
}
// A null name answers false before the library is asked. A bank is found when findBank gives an
// index of 0 or more.
bool PresetSession::hasBankNamed(const char* name) const {
  return name != nullptr && library() && library()->findBank(name) >= 0;
}
bool PresetSession::isUserBank(int32_t bank) const { return library() && library()->isUserBank(bank); }
std::string PresetSession::bankName(int32_t bank) const { return library() ? library()->getBankName(bank) : "Error"; }
std::string PresetSession::subBankName(int32_t bank, int32_t subBank) const {
  return library() ? library()->getSubBankName(bank, subBank) : "Error";
}
std::string PresetSession::presetName(int32_t bank, int32_t subBank, int32_t preset) const {
  return library() ? library()->getPresetName(bank, subBank, preset) : "Error";
}

// The library lock keeps the list steady between reading the name and copying it into the editor's
// kNameCopySize-byte buffer.
void PresetSession::copyBankName(char* buffer, int32_t bank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize, bankName(bank));
}

void PresetSession::copySubBankName(char* buffer, int32_t subBank, int32_t bank) const {
  const LibraryLock libraryLock;
  // Only a negative bank falls back to the current one. For example, bank -1 with bankIndex_ 4 and
  // subBank 2 copies sub-bank 2 of bank 4; the sub-bank argument is used as given.
  copyName(buffer, kNameCopySize, subBankName(bank < 0 ? bankIndex_.load() : bank, subBank));
}

void PresetSession::copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  // Bank and sub-bank each fall back to the current index when negative. The preset index is
  // always used as given.
  copyName(buffer, kNameCopySize,
           presetName(bank < 0 ? bankIndex_.load() : bank, subBank < 0 ? subBankIndex_.load() : subBank, preset));
}

// These are the typed names, which may differ from the library's until a save renames the entries.
void PresetSession::copyCurrentNames(char* bank, char* subBank, char* preset) const {
  const LibraryLock libraryLock;
  copyName(bank, kPresetNameCapacity, currentBankName_);
  copyName(subBank, kPresetNameCapacity, currentSubBankName_);
  copyName(preset, kPresetNameCapacity, currentPresetName_);
}

// The data folder, then the platform separator, then "autoload". For example, data folder D gives
// D + separator + "autoload".
std::string PresetSession::autoloadFolderPath() const {
  std::string folder;
  CCPFileIO::create(fileSettings_)->getDataFolder(folder);
  return folder + fileSettings_->separator() + "autoload";
}

bool PresetSession::bankHasSubBank(const char* name, int32_t bank) const {
  const LibraryLock libraryLock;
  // A null name or a missing library yields no bank, so findSubBank is never reached with a null
  // name.
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  return b != nullptr && b->findSubBank(name) >= 0;
}

bool PresetSession::subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  // Each level may be missing; the lookup stops at the first null.
  const auto* s = b != nullptr ? b->subBankAt(subBank) : nullptr;
  return s != nullptr && s->findPreset(name) >= 0;
}

// Without a library the listener is not registered, and the call does nothing.
void PresetSession::addPresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->addListener(listener);
}

void PresetSession::removePresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->removeListener(listener);
}

// ---- finding and selecting ----

void PresetSession::setCurrentNames(const char* bank, const char* subBank, const char* preset) {
  // Null pointers become empty names. The saved names stay as they were, so followTheListsChange
  // sees the difference and leaves repositioning to the next save.
  const LibraryLock libraryLock;
  copyName(currentBankName_, bank ? bank : "");
  copyName(currentSubBankName_, subBank ? subBank : "");
  copyName(currentPresetName_, preset ? preset : "");
}

void PresetSession::selectBankByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  // Refreshes the cached count that the audio thread reads for MIDI selection. The first exact
  // match wins; no match leaves bankIndex_ as it was.
  bankCountCache_ = library()->bankCount();
  for (int32_t b = 0; b < bankCountCache_; ++b)
    if (library()->getBankName(b) == name) {
      bankIndex_ = b;
      return;
    }
}

void PresetSession::selectSubBankByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  // Searches within the current bankIndex_, so a bank selection must come first.
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  for (int32_t s = 0; s < subBankCountCache_; ++s)
    if (library()->getSubBankName(bankIndex_, s) == name) {
      subBankIndex_ = s;
      return;
    }
}

void PresetSession::selectPresetByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  // Searches within the current bank and sub-bank indices.
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  for (int32_t i = 0; i < presetCountCache_; ++i)
    if (library()->getPresetName(bankIndex_, subBankIndex_, i) == name) {
      presetIndex_ = i;
      return;
    }
}

// The order matters: each level searches inside the index the level above just set. A name not
// found keeps that level's old index, and the levels below are searched under it.
void PresetSession::findPositionBySavedNames() {
  const LibraryLock libraryLock;
  selectBankByName(savedBankName_);
  selectSubBankByName(savedSubBankName_);
  selectPresetByName(savedPresetName_);
}

void PresetSession::followTheListsChange() {
  const LibraryLock libraryLock;
  findPositionBySavedNames();
  BankLibrary* lib = library();
  // After repositioning by the saved names, the method stops when there is no library, a save is
  // under way, or the session's entry identity is unknown.
  if (lib == nullptr || savesUnderWay_ > 0 || !entry_.identity.known()) return;
  // Names typed for a rename are the save's to weigh against the new ones.
  if (std::strcmp(currentBankName_, savedBankName_) != 0 || std::strcmp(currentSubBankName_, savedSubBankName_) != 0 ||
      std::strcmp(currentPresetName_, savedPresetName_) != 0)
    return;
  // The real preset the names found ("All" shows it by its origin).
  const bool inAll = bankIndex_ == lib->realBankCount();
  // "All" sits right after the real banks. With 3 real banks, bank index 3 is "All".
  BankLibrary::Position at{bankIndex_, subBankIndex_, presetIndex_};
  if (inAll) {
    // An "All" position is translated to the preset's origin in its real bank. A missing record
    // gives a default Position.
    const lumo::presets::PresetRecord* record = lib->presetRecordAt(at.bank, at.subBank, at.preset);
    at = record != nullptr ? BankLibrary::Position{record->originBank, record->originSubBank, record->originPreset}
                           : BankLibrary::Position{};
  }
  // The saved names already lead to the session's own preset, so nothing more is needed.
  if (lib->entryIdentityAt(at.bank, at.subBank, at.preset) == entry_.identity) return;
  // Otherwise the preset is searched for by identity, since another program may have renamed or
  // moved it.
  at = lib->entryInTheLists(entry_.identity);
  if (at.preset < 0) return;  // removed: the next save makes it again and says so
  // inAll keeps the view in "All" when it was there before.
  placeAt(at.bank, at.subBank, at.preset, inAll);
  copyLibraryNamesToCurrent();
  // The entry's names become those of its real bank, matching how SessionEntry records them.
  entry_.names[0] = lib->getBankName(at.bank);
  entry_.names[1] = lib->getSubBankName(at.bank, at.subBank);
  entry_.names[2] = lib->getPresetName(at.bank, at.subBank, at.preset);
}

// All three notifications run the same full re-find, whatever level changed.
void PresetSession::banksChanged() { followTheListsChange(); }
void PresetSession::subBanksChanged() { followTheListsChange(); }
void PresetSession::presetsChanged() { followTheListsChange(); }

// ---- program name and chunk ----

void PresetSession::composeProgramName() {
  const RecordLock record = program_.lockRecord();
  composeStateNames(program_.record(), currentBankName_, currentSubBankName_, currentPresetName_);
}

void PresetSession::splitProgramName() {
  lumo::presets::NamesInState names;
  {
    // The record lock covers only the read. It is released before the names are copied into the
    // session's fields.
    const RecordLock record = program_.lockRecord();
    names = stateNamesOf(program_.record());
  }
  copyName(currentBankName_, names.names[0]);
  copyName(currentSubBankName_, names.names[1]);
  copyName(currentPresetName_, names.names[2]);
}

// `since` is declared before `libraryLock`, so the setting stamp is taken before the wait for the
// library begins. Values set while waiting therefore count as later than the request.
PresetSession::SessionCall::SessionCall(PresetSession& session, lumo::presets::LibraryLock::Patience patience)
    : session(session), since(session.program_.latestSetting()), libraryLock(patience) {
  // Only the outermost call sets callSince_; nested calls only deepen callDepth_, which the
  // destructor undoes.
  if (session.callDepth_++ == 0) session.callSince_ = since;
  // Names a chunk left to the worker are taken once the library lock is held.
  session.takeStateNamesLeft();
}

void PresetSession::chunkReplacesSound() {
  // Clearing the pending flag drops a waiting MIDI program change. Raising chunksSet_ lets a load
  // that captured an earlier count see that a chunk arrived and keep out.
  programChangePending_ = 0;
  chunksSet_.fetch_add(1, std::memory_order_acq_rel);
  // Raising soundReplacements_ makes chunk names left with an older count stale, so they are not
  // taken.
  soundReplacements_.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace lumo::plugin
