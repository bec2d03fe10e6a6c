// Saving the sound into the library beside the plain save (PresetSaveSteps.cpp):
// over a chosen preset, or as a new bank, sub-bank or preset; and where the
// session stands, which a failed save returns it to. The session's own
// preset, sub-bank or bank addressed by its position is found by what it is.

#include <cstring>
#include <optional>
#include <string>

#include "plugin/model/ParameterIds.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"

namespace lumo::plugin {

using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

PresetSession::Standing PresetSession::standing() const {
  Standing where;
  where.position = {bankIndex_, subBankIndex_, presetIndex_};
  where.inAll = library() != nullptr && bankIndex_ == library()->realBankCount();
  where.savedNames[0] = savedBankName_;
  where.savedNames[1] = savedSubBankName_;
  where.savedNames[2] = savedPresetName_;
  where.entry = entry_;
  return where;
}

void PresetSession::returnTo(const Standing& where) {
  BankLibrary* lib = library();
  entry_ = where.entry;
  if (entry_.identity.known()) {
    const BankLibrary::Position at = lib->findEntry(entry_.identity);
    if (at.preset >= 0) {
      placeAt(at.bank, at.subBank, at.preset, where.inAll);
      copyLibraryNamesToCurrent();
      takeEntryAt(at.bank, at.subBank, at.preset);
      return;
    }
  }
  bankIndex_ = where.position.bank;
  subBankIndex_ = where.position.subBank;
  presetIndex_ = where.position.preset;
  refreshAndWrapPosition();
  copyName(savedBankName_, where.savedNames[0]);
  copyName(savedSubBankName_, where.savedNames[1]);
  copyName(savedPresetName_, where.savedNames[2]);
  // Without a preset of its own the session goes by its names, as after a
  // change of the lists.
  if (!entry_.identity.known()) findPositionBySavedNames();
  std::memcpy(currentBankName_, savedBankName_, sizeof currentBankName_);
  std::memcpy(currentSubBankName_, savedSubBankName_, sizeof currentSubBankName_);
  std::memcpy(currentPresetName_, savedPresetName_, sizeof currentPresetName_);
}

void PresetSession::takeEntryAt(int32_t bank, int32_t subBank, int32_t preset) {
  BankLibrary* lib = library();
  entry_ = SessionEntry{};
  entry_.identity = lib->entryIdentityAt(bank, subBank, preset);
  entry_.names[0] = lib->getBankName(bank);
  entry_.names[1] = lib->getSubBankName(bank, subBank);
  entry_.names[2] = lib->getPresetName(bank, subBank, preset);
}

void PresetSession::placeAt(int32_t bank, int32_t subBank, int32_t preset, bool inAll) {
  BankLibrary* lib = library();
  if (!inAll) {
    bankIndex_ = bank;
    subBankIndex_ = subBank;
    presetIndex_ = preset;
  } else {
    // The same preset as "All" lists it: under its sub-bank's name, by its origin.
    bankIndex_ = lib->realBankCount();
    const PresetBank* all = lib->bankAt(bankIndex_);
    subBankIndex_ = all->findSubBank(lib->getSubBankName(bank, subBank));
    const lumo::presets::PresetSubBank* gathered = all->subBankAt(subBankIndex_);
    for (int32_t k = 0; gathered != nullptr && k < gathered->presetCount(); ++k) {
      const PresetRecord* record = gathered->presetAt(k);
      if (record->originBank == bank && record->originSubBank == subBank && record->originPreset == preset)
        presetIndex_ = k;
    }
  }
  bankCountCache_ = lib->bankCount();
  subBankCountCache_ = lib->getSubBankCount(bankIndex_);
  presetCountCache_ = lib->getPresetCount(bankIndex_, subBankIndex_);
}

int32_t PresetSession::savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  const HoldingTheSoundAsked soundAsked(*this);
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) return 1;
  // The preset the caller's list showed there, wherever and under whatever
  // names another process has put it since: found by what it is.
  std::optional<BankLibrary::ChangeScope> change;
  const OwnEntryFound found = reachEntryToSaveInto(change, EntryLevel::Preset, bank, subBank, preset);
  if (!found.reached) return 1;
  const BankLibrary::Position at = found.at;
  // Only a preset of a user bank is overwritten (never a factory preset).
  if (!lib->isUserBank(at.bank)) {
    warnUser(kSaveFailedTitle, juce::String(kFactoryBankMessage) + " Nothing was replaced.");
    return 1;
  }
  // The slot becomes the session's preset with its own names, and the record
  // as it is now (the user's edits) is written into it: nothing is loaded
  // first. A save that fails leaves the session on its own preset.
  const Standing before = standing();
  bankIndex_ = at.bank;
  subBankIndex_ = at.subBank;
  presetIndex_ = at.preset;
  refreshAndWrapPosition();
  copyLibraryNamesToCurrent();
  takeEntryAt(at.bank, at.subBank, at.preset);
  const int32_t saved = savePresetText();
  if (saved != 0) returnTo(before);
  else if (found.renamed.isNotEmpty()) warnUser(kSavedTitle, followedTo(found.names));
  return saved;
}

int32_t PresetSession::saveAsNewBank() {
  if (!LibraryLock::heldByThisThread()) return saveBehindProgramChanges(&PresetSession::saveAsNewBank);
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  // A save that fails returns the session to its preset itself: nothing
  // was moved before it.
  newBankPending_ = 1;
  const int32_t saved = savePresetText();
  storePositionValue(BANK_POSITION);
  return saved;
}

int32_t PresetSession::saveAsNewSubBank(int32_t bank) { return saveAsNewEntryIn(EntryLevel::Bank, bank); }

int32_t PresetSession::saveAsNewPreset(int32_t bank, int32_t subBank) {
  return saveAsNewEntryIn(EntryLevel::SubBank, bank, subBank);
}

int32_t PresetSession::saveAsNewEntryIn(EntryLevel parent, int32_t bank, int32_t subBank) {
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  const HoldingTheSoundAsked soundAsked(*this);
  if (!library()) return 1;
  std::optional<BankLibrary::ChangeScope> change;
  const OwnEntryFound found = reachEntryToSaveInto(change, parent, bank, subBank);
  if (!found.reached) return 1;
  const BankLibrary::Position at = found.at;
  const bool newPreset = parent == EntryLevel::SubBank;
  // The session stands in the bank (and sub-bank) the new entry goes into,
  // under their names now, while its save makes the entry there.
  const Standing before = standing();
  bankIndex_ = at.bank;
  bankCountCache_ = library()->bankCount();
  copyName(savedBankName_, library()->getBankName(at.bank));
  copyName(currentBankName_, library()->getBankName(at.bank));
  if (newPreset) {
    newPresetPending_ = 1;
    subBankIndex_ = at.subBank;
    subBankCountCache_ = library()->getSubBankCount(at.bank);
    copyName(savedSubBankName_, library()->getSubBankName(at.bank, at.subBank));
    copyName(currentSubBankName_, library()->getSubBankName(at.bank, at.subBank));
  } else {
    newSubBankPending_ = 1;
  }
  const int32_t saved = savePresetText();
  if (saved != 0) returnTo(before);
  else tellSavedInRenamed(found.renamed);
  if (newPreset) storePositionValues();
  else storePositionValue(SUB_BANK_POSITION);
  return saved;
}

PresetSession::OwnEntryFound PresetSession::reachEntryToSaveInto(std::optional<BankLibrary::ChangeScope>& change,
                                                                 EntryLevel level, int32_t bank, int32_t subBank,
                                                                 int32_t preset) {
  // Which entry the caller meant is read before the tree is taken up: the
  // lists as the caller saw them.
  EntryAsked asked = entryAskedAt(level, bank, subBank, preset);
  OwnEntryFound found;
  if (asked.refused.isNotEmpty()) {
    found.removed = asked.refused;
  } else {
    change.emplace(*library());
    if (!change->held()) found.removed = saveRefusal(*change);
    else found = reachEntryAsked(asked);
  }
  if (!found.reached) warnUser(kSaveFailedTitle, found.removed + " Nothing was replaced.");
  return found;
}

void PresetSession::tellSavedInRenamed(const juce::String& renamed) const {
  if (renamed.isEmpty()) return;
  const std::string names[3] = {currentBankName_, currentSubBankName_, currentPresetName_};
  warnUser(kSavedTitle, renamed + " The sound was saved there: " + namedAs(names) + ".");
}

}  // namespace lumo::plugin
