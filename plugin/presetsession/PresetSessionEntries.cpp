// The library's entries as wholes: deleting a bank, sub-bank or preset,
// exporting the current one into a bank file, importing a bank file as a
// new user bank, and the bank files of the "autoload" folder.

#include <memory>
#include <string>

#include "plugin/presetsession/BankAutoLoader.h"
#include "plugin/presetsession/ImportedBankFiles.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/CrossProcessLock.h"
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
  BankLibrary::Position at{bank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("bank", change.failure());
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
  BankLibrary::Position at{bank, subBank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("sub-bank", change.failure());
  const bool wasCurrent = at.bank == bankIndex_ && at.subBank == subBankIndex_;
  const int32_t deleted = library()->deleteSubBank(at.bank, at.subBank);
  if (deleted != 0) return reportFailedDeletion("sub-bank", deleted);
  if (!wasCurrent) {
    selectSubBankByName(savedSubBankName_);
    return 0;
  }
  subBankIndex_ = presetIndex_ = 0;
  selectSubBank(0);
  presetIndex_ = wrapIndex(presetIndex_, presetCountCache_);
  storePositionValue(PRESET_POSITION);
  loadPresetText();
  return 0;
}

int32_t PresetSession::deletePreset(int32_t bank, int32_t subBank, int32_t preset) {
  const SessionCall call(*this);
  if (!library()) return BankLibrary::kNoSuchEntry;
  BankLibrary::Position at{bank, subBank, preset};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("preset", change.failure());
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

// ---- export and import ----

// A bank file is whole only once it is closed: a full disk often shows only
// when the last buffered bytes are stored. So the export closes the file
// itself (its caller's close then finds nothing open) and answers success
// only for a file stored whole; a failure is told once the library is let go.
int32_t PresetSession::exportKind(CCPFileIO* file, int32_t kind) {
  if (file == nullptr) return 1;
  int32_t exported = 1;
  {
    const LibraryLock libraryLock;
    if (!library()) return 1;
    int32_t bank = bankIndex_, subBank = kind >= 1 ? subBankIndex_.load() : -1,
            preset = kind == 2 ? presetIndex_.load() : -1;
    // A preset shown in "All" is exported from its real bank.
    const PresetRecord* entry = library()->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_);
    if (kind == 2 && bankIndex_ == library()->realBankCount() && entry != nullptr) {
      bank = entry->originBank;
      subBank = entry->originSubBank;
      preset = entry->originPreset;
    }
    PresetBank bankFile(fileSettings_);
    exported = bankFile.exportToFile(file, kind, fileSettings_->saveFolder(), bank, subBank, preset);
  }
  const int32_t closed = file->close();
  if (exported == 0 && closed == 0) return 0;
  using lumo::presets::ExportStep;
  const char* entry = kind == 0 ? "bank" : kind == 1 ? "sub-bank" : "preset";
  if (closed != 0) lumo::presets::showExportFailedMessage(entry, ExportStep::StoreFile, closed);
  else lumo::presets::showExportFailedMessage(entry, ExportStep::ReadLibrary, exported);
  return 1;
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

  const int32_t added = lib->addImportedBank(std::move(bank));
  if (isLibraryLockFailure(added))
    lumo::presets::warnUser(warnings, kImportFailedTitle, libraryLockMessage(added) + " Nothing was imported.");
  else if (added == lumo::presets::fileio::kNoSpace)
    lumo::presets::warnUser(warnings, kImportFailedTitle,
                            juce::String("The bank could not be imported: ") + kDiskFullReason + " Nothing was imported.");
  if (added != 0) return 1;
  findPositionBySavedNames();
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
