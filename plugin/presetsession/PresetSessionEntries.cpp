// The library's entries as wholes: deleting a bank, sub-bank or preset,
// exporting the current one into a bank file, importing a bank file as a
// new user bank, and the bank files of the "autoload" folder.

#include <memory>
#include <string>
#include <vector>

#include "plugin/presetsession/BankAutoLoader.h"
#include "plugin/presetsession/ImportedBankFiles.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/CrossProcessLock.h"
#include "presets/ImportedBankNames.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"

namespace lumo::plugin {

using lumo::presets::CCPFileIO;
using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

namespace {
inline constexpr const char* kImportedTitle = "Bank imported";
}  // namespace

// ---- deleting ----

// A deletion that could not remove its folder removed nothing: the user is
// told and the position stays where it was. The entry is the one the caller
// saw, wherever another process has moved it since; one that another
// process removed meanwhile answers kNoSuchEntry.
namespace {
int32_t reportFailedDeletion(const char* entry, int32_t code) {
  if (isLibraryLockFailure(code))
    warnUser(kDeleteFailedTitle, libraryLockMessage(code) + " Nothing was deleted.");
  else if (code == lumo::presets::fileio::kNoSpace)
    warnUser(kDeleteFailedTitle,
             juce::String("The ") + entry + " could not be deleted: " + kDiskFullReason + " Nothing was deleted.");
  else if (code != BankLibrary::kNoSuchEntry)
    warnUser(kDeleteFailedTitle, juce::String("The ") + entry + " could not be deleted. " + kDeleteFailedMessage);
  return code;
}
}  // namespace

int32_t PresetSession::deleteBank(int32_t bank) {
  const SessionCall call(*this);
  if (!library()) return BankLibrary::kNoSuchEntry;
  const bool own = addressesOwnEntry(EntryLevel::Bank, bank);
  SessionEntry known = entry_;
  BankLibrary::Position at{bank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("bank", change.failure());
  if (own && holdsOwnEntry(known)) return deleteOwnEntry(EntryLevel::Bank, known);
  const bool wasCurrent = at.bank == bankIndex_;
  const int32_t deleted = library()->deleteBank(at.bank);
  if (deleted != 0) return reportFailedDeletion("bank", deleted);
  if (!wasCurrent) {
    selectBankByName(savedBankName_);
    return 0;
  }
  bankIndex_ = subBankIndex_ = presetIndex_ = 0;
  selectPreset(0, 0, 0);
  return 0;
}

int32_t PresetSession::deleteSubBank(int32_t bank, int32_t subBank) {
  const SessionCall call(*this);
  if (!library()) return BankLibrary::kNoSuchEntry;
  const bool own = addressesOwnEntry(EntryLevel::SubBank, bank, subBank);
  SessionEntry known = entry_;
  BankLibrary::Position at{bank, subBank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("sub-bank", change.failure());
  if (own && holdsOwnEntry(known)) return deleteOwnEntry(EntryLevel::SubBank, known);
  const bool wasCurrent = at.bank == bankIndex_ && at.subBank == subBankIndex_;
  const int32_t deleted = library()->deleteSubBank(at.bank, at.subBank);
  if (deleted != 0) return reportFailedDeletion("sub-bank", deleted);
  if (!wasCurrent) {
    selectSubBankByName(savedSubBankName_);
    return 0;
  }
  subBankIndex_ = presetIndex_ = 0;
  loadFirstPresetOfTheSubBank();
  return 0;
}

int32_t PresetSession::deletePreset(int32_t bank, int32_t subBank, int32_t preset) {
  const SessionCall call(*this);
  if (!library()) return BankLibrary::kNoSuchEntry;
  const bool own = addressesOwnEntry(EntryLevel::Preset, bank, subBank, preset);
  SessionEntry known = entry_;
  BankLibrary::Position at{bank, subBank, preset};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("preset", change.failure());
  if (own && holdsOwnEntry(known)) return deleteOwnEntry(EntryLevel::Preset, known);
  const bool wasCurrent = at.bank == bankIndex_ && at.subBank == subBankIndex_ && at.preset == presetIndex_;
  const int32_t deleted = library()->deletePreset(at.bank, at.subBank, at.preset);
  if (deleted != 0) return reportFailedDeletion("preset", deleted);
  if (!wasCurrent) {
    selectPresetByName(savedPresetName_);
    return 0;
  }
  presetIndex_ = 0;
  selectPresetInSubBank(0);
  return 0;
}

int32_t PresetSession::deleteOwnEntry(EntryLevel level, const SessionEntry& known) {
  BankLibrary* lib = library();
  const char* entry = levelWord(level);
  const OwnEntryFound found = findOwnEntry(known, level);
  if (!found.reached) {
    warnUser(kDeleteFailedTitle, found.removed + " Nothing was deleted.");
    return BankLibrary::kNoSuchEntry;
  }
  const BankLibrary::Position at = found.at;
  const int32_t deleted = level == EntryLevel::Bank      ? lib->deleteBank(at.bank)
                          : level == EntryLevel::SubBank ? lib->deleteSubBank(at.bank, at.subBank)
                                                         : lib->deletePreset(at.bank, at.subBank, at.preset);
  if (deleted != 0) return reportFailedDeletion(entry, deleted);
  // The session then stands where the deleted entry was, as after deleting
  // the entry it stands on: the first preset of its sub-bank, of its bank's
  // first sub-bank, or of the first bank.
  if (level == EntryLevel::Bank) {
    bankIndex_ = subBankIndex_ = presetIndex_ = 0;
    selectPreset(0, 0, 0);
  } else {
    bankIndex_ = at.bank;
    subBankIndex_ = level == EntryLevel::SubBank ? 0 : at.subBank;
    presetIndex_ = 0;
    bankCountCache_ = lib->bankCount();
    subBankCountCache_ = lib->getSubBankCount(bankIndex_);
    presetCountCache_ = lib->getPresetCount(bankIndex_, subBankIndex_);
    if (level == EntryLevel::SubBank) loadFirstPresetOfTheSubBank();
    else selectPresetInSubBank(0);
  }
  if (found.renamed.isNotEmpty())
    warnUser(doneTitle(level, "deleted"),
             found.renamed + " It was deleted " + underItsNewNames(level) + namedAs(found.names, level) + ".");
  return 0;
}

// Loads (twice, the second time with the preset wrapped to the sub-bank's
// count) the first preset of the current sub-bank, which the caller set to 0.
void PresetSession::loadFirstPresetOfTheSubBank() {
  selectSubBank(0);
  presetIndex_ = wrapIndex(presetIndex_, presetCountCache_);
  storePositionValue(PRESET_POSITION);
  loadPresetText();
}

// ---- export and import ----

// A bank file is whole only once it is closed: a full disk often shows only
// when the last buffered bytes are stored. So the export closes the file
// itself (its caller's close then finds nothing open) and answers success
// only for a file stored whole; a failure is told once the library is let go.
int32_t PresetSession::exportKind(CCPFileIO* file, int32_t kind) {
  if (file == nullptr) return 1;
  const EntryLevel level = EntryLevel(kind);
  int32_t exported = 1;
  juce::String refused;  // why nothing was exported
  OwnEntryFound found;
  {
    const LibraryLock libraryLock;
    BankLibrary* lib = library();
    if (!lib) return 1;
    // The bank and sub-bank "All" shows are no entries: they are exported
    // (or not) by their position; a preset there may be the session's own.
    const bool own = addressesOwnEntry(level, bankIndex_, subBankIndex_, presetIndex_, true);
    SessionEntry known = entry_;
    // No other process renumbers the folders while they are read.
    BankLibrary::Position at{bankIndex_, subBankIndex_, presetIndex_};
    const BankLibrary::ChangeScope change(*lib, &at);
    if (!change.held()) {
      refused = libraryLockMessage(change.failure());
    } else if (own && holdsOwnEntry(known)) {
      found = findOwnEntry(known, level);
      if (found.reached) exported = exportEntryAt(file, kind, found.at);
      else refused = found.removed;
    } else {
      // A preset shown in "All" is exported from its real bank.
      const PresetRecord* entry = lib->presetRecordAt(at.bank, at.subBank, at.preset);
      if (kind == 2 && at.bank == lib->realBankCount() && entry != nullptr)
        at = {entry->originBank, entry->originSubBank, entry->originPreset};
      exported = exportEntryAt(file, kind, at);
    }
  }
  // A refused or failed export leaves what the chosen path held; a write
  // that failed (a full disk) is told as the store's failure.
  const bool complete = refused.isEmpty() && exported == 0;
  const int32_t closed = complete ? file->close() : file->abandon();
  const char* entry = levelWord(level);
  if (refused.isNotEmpty()) {
    warnUser(kExportFailedTitle, refused + " Nothing was exported.");
    return 1;
  }
  if (exported == 0 && closed == 0) {
    if (found.renamed.isNotEmpty())
      warnUser(doneTitle(level, "exported"),
               found.renamed + " It was exported " + underItsNewNames(level) + namedAs(found.names, level) + ".");
    return 0;
  }
  using lumo::presets::ExportStep;
  if (closed != 0) lumo::presets::showExportFailedMessage(entry, ExportStep::StoreFile, closed);
  else lumo::presets::showExportFailedMessage(entry, ExportStep::ReadLibrary, exported);
  return 1;
}

int32_t PresetSession::exportEntryAt(CCPFileIO* file, int32_t kind, const BankLibrary::Position& at) {
  PresetBank bankFile(fileSettings_);
  return bankFile.exportToFile(file, kind, fileSettings_->saveFolder(), at.bank, kind >= 1 ? at.subBank : -1,
                               kind == 2 ? at.preset : -1);
}

int32_t PresetSession::exportBank(CCPFileIO* file) { return exportKind(file, 0); }
int32_t PresetSession::exportSubBank(CCPFileIO* file) { return exportKind(file, 1); }
int32_t PresetSession::exportPreset(CCPFileIO* file) { return exportKind(file, 2); }

int32_t PresetSession::importBankFile(CCPFileIO* file, lumo::presets::WarningDelivery warnings) {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (file == nullptr || lib == nullptr) return 1;
  auto bank = std::make_unique<PresetBank>(fileSettings_);
  if (bank->readBankFile(file, warnings) != 0) return 1;
  // Two entries of one name would be one for every search by name.
  const std::vector<std::string> renamed = lumo::presets::giveImportedNamesUniqueNames(*bank);

  const int32_t added = lib->addImportedBank(std::move(bank));
  if (isLibraryLockFailure(added))
    lumo::presets::warnUser(warnings, kImportFailedTitle, libraryLockMessage(added) + " Nothing was imported.");
  else if (added == lumo::presets::fileio::kNoSpace)
    lumo::presets::warnUser(warnings, kImportFailedTitle,
                            juce::String("The bank could not be imported: ") + kDiskFullReason + " Nothing was imported.");
  if (added != 0) return 1;
  findPositionBySavedNames();
  if (!renamed.empty()) {
    juce::String text = "Entries of the bank file bore the name of one before them: they were imported under names "
                        "of their own, ";
    for (std::size_t k = 0; k < renamed.size(); ++k)
      text << (k == 0 ? "" : ", ") << juce::String::fromUTF8(renamed[k].c_str());
    lumo::presets::warnUser(warnings, kImportedTitle, text + ".");
  }
  return 0;
}

void PresetSession::autoloadBanks() {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (lib == nullptr) return;
  std::string dataFolder;
  CCPFileIO::create(fileSettings_)->getDataFolder(dataFolder);
  const juce::File folder = juce::File(juce::String::fromUTF8(dataFolder.c_str())).getChildFile("autoload");
  if (!folder.isDirectory()) return;

  juce::Array<juce::File> files =
      folder.findChildFiles(juce::File::findFiles, false, "*" + juce::String(fileSettings_->bankFileExtension()));
  // Listing order differs between file systems; name order keeps runs repeatable.
  files.sort();
  const auto anyNew = [&] {
    const ImportedBankFiles imported(folder);
    for (const juce::File& f : files)
      if (lib->findBank(f.getFileNameWithoutExtension().toStdString()) < 0 && !imported.contains(f)) return true;
    return false;
  };
  // Most starts find nothing new and take no lock at all.
  if (!anyNew()) return;
  // A host that stopped while it held the library delays this start only
  // briefly; the files are tried again at the next start.
  const lumo::presets::CrossProcessLock startLock(lib->lockFilePath(), lumo::presets::CrossProcessLock::kStartWait);
  if (!startLock.held()) return;
  // Another host starting meanwhile finds the banks this one brought in:
  // the lists and the record of imported files are read again under the lock.
  const BankLibrary::ChangeScope change(*lib);
  if (!change.held() || !anyNew()) return;
  ImportedBankFiles imported(folder);
  BankAutoLoader(*this, files, imported).run();
}

}  // namespace lumo::plugin
