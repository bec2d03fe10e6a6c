// Library entries found by what they are (EntryIdentity.h) rather than by
// their names or numbers, which other processes change: a save finds the
// preset it loaded wherever another process has renamed or moved it.

#include "presets/BankLibrary.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetSubBank.h"

using namespace lumo::presets;

EntryIdentity BankLibrary::entryIdentityAt(int32_t bank, int32_t subBank, int32_t preset) const {
  const LibraryLock lock;
  EntryIdentity entry;
  if (!isRealBank(bank)) return entry;
  const FolderIdentities folders(*settings_);
  const std::string bankPath = bankFolderPath(bank);
  entry.bank = folders.of(bankPath);
  if (subBankAt(bank, subBank) == nullptr) return entry;
  entry.subBank = folders.of(subBankFolderPath(*settings_, bankPath, subBank));
  if (presetRecordAt(bank, subBank, preset) == nullptr) return entry;
  entry.preset = folders.of(presetFolderPath(*settings_, bankPath, subBank, preset));
  return entry;
}

BankLibrary::Position BankLibrary::findEntry(const EntryIdentity& entry) {
  const ChangeScope change(*this);
  if (!change.held()) return {};
  return locateEntry(entry, true);
}

BankLibrary::Position BankLibrary::entryInTheLists(const EntryIdentity& entry) {
  const LibraryLock lock;
  return locateEntry(entry, false);
}

BankLibrary::Position BankLibrary::locateEntry(const EntryIdentity& entry, bool readAgainWhereTheDiskDiffers) {
  Position at;
  if (!entry.bank.known()) return at;
  // Folder numbers are list positions where the lists agree with the disk;
  // no other process changes the disk while a ChangeScope lives.
  auto agreeWithTheDisk = [&] {
    if (!readAgainWhereTheDiskDiffers || listsMatchTheDisk(at)) return;
    reloadFromTree();
    notifyBanksChanged();
    notifySubBanksChanged();
    notifyPresetsChanged();
  };
  // At each level the folder that bears the entry's folder number (and the
  // mark of its making, where the file system keeps one) is the candidate.
  const FolderIdentities folders(*settings_);
  agreeWithTheDisk();
  for (int32_t b = 0; b < realCount() && at.bank < 0; ++b)
    if (folders.numberOf(bankFolderPath(b)).sameNumber(entry.bank)) at.bank = b;
  if (at.bank < 0) return at;
  const std::string bankPath = bankFolderPath(at.bank);
  if (entry.subBank.known()) {
    agreeWithTheDisk();
    for (int32_t s = 0; s < getSubBankCount(at.bank) && at.subBank < 0; ++s)
      if (folders.numberOf(subBankFolderPath(*settings_, bankPath, s)).sameNumber(entry.subBank)) at.subBank = s;
  }
  if (at.subBank >= 0 && entry.preset.known()) {
    agreeWithTheDisk();
    for (int32_t i = 0; i < getPresetCount(at.bank, at.subBank) && at.preset < 0; ++i)
      if (folders.numberOf(presetFolderPath(*settings_, bankPath, at.subBank, i)).sameNumber(entry.preset))
        at.preset = i;
  }
  // Without a mark a candidate may be another folder that took a freed
  // number: it is the entry's own when its name file says so, or when a level
  // below it is the entry's own (a preset's folder never moves to another
  // sub-bank, nor a sub-bank's to another bank). A bank or sub-bank another
  // process renamed is so still found through its preset.
  auto own = [&](const std::string& path, const FolderIdentity& identity) { return folders.of(path) == identity; };
  if (at.preset >= 0 && !own(presetFolderPath(*settings_, bankPath, at.subBank, at.preset), entry.preset))
    at.preset = -1;
  if (at.preset < 0 && at.subBank >= 0 && !own(subBankFolderPath(*settings_, bankPath, at.subBank), entry.subBank))
    at.subBank = -1;
  if (at.subBank < 0 && !own(bankPath, entry.bank)) at.bank = -1;
  return at;
}
