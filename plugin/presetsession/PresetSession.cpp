#include "plugin/presetsession/PresetSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/ProcessWideState.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/presetsession/BankAutoLoader.h"
#include "plugin/presetsession/ImportedBankFiles.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "plugin/sound/EngineThread.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"
#include "presets/UniqueName.h"

namespace lumo::plugin {

using lumo::presets::CCPFileIO;
using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

namespace {

// An index at or above its count becomes 0, a negative one count - 1.
int32_t wrapIndex(int32_t index, int32_t count) {
  if (index >= count) return 0;
  if (index < 0) return count - 1;
  return index;
}

// The position as the record keeps it; 0 where there is nothing to divide by.
float positionValue(int32_t index, int32_t count) {
  return count > 0 ? float(index) / float(count) : 0.0f;
}

// Parameters 120-122: the index a normalised position value names. A value
// below 0 names the first entry, one above 1 (or no number) the last.
int32_t indexFromValue(float value, int32_t count) {
  const float held = std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
  const float scaled = float(count) * held + 0.5f;
  int32_t index = scaled < 2147483520.0f ? int32_t(scaled) : count - 1;
  index = std::min(index, count - 1);
  return std::max(index, 0);
}

}  // namespace

PresetSession::PresetSession(const void* owner, const Collaborators& collaborators)
    : owner_(owner),
      host_(collaborators.host),
      program_(collaborators.program),
      link_(collaborators.link),
      worker_(collaborators.worker),
      fileSettings_(collaborators.fileSettings) {}

// ---- queries ----

int32_t PresetSession::bankCount() const { return library() ? library()->bankCount() : 0; }
int32_t PresetSession::subBankCount(int32_t bank) const { return library() ? library()->getSubBankCount(bank) : 0; }
int32_t PresetSession::presetCount(int32_t bank, int32_t subBank) const {
  return library() ? library()->getPresetCount(bank, subBank) : -1;
}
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

void PresetSession::copyBankName(char* buffer, int32_t bank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize, bankName(bank));
}

void PresetSession::copySubBankName(char* buffer, int32_t subBank, int32_t bank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize, subBankName(bank < 0 ? bankIndex_.load() : bank, subBank));
}

void PresetSession::copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize,
           presetName(bank < 0 ? bankIndex_.load() : bank, subBank < 0 ? subBankIndex_.load() : subBank, preset));
}

void PresetSession::copyCurrentNames(char* bank, char* subBank, char* preset) const {
  const LibraryLock libraryLock;
  copyName(bank, kPresetNameCapacity, currentBankName_);
  copyName(subBank, kPresetNameCapacity, currentSubBankName_);
  copyName(preset, kPresetNameCapacity, currentPresetName_);
}

std::string PresetSession::autoloadFolderPath() const {
  std::string folder;
  CCPFileIO::create(fileSettings_)->getDataFolder(folder);
  return folder + fileSettings_->separator() + "autoload";
}

bool PresetSession::bankHasSubBank(const char* name, int32_t bank) const {
  const LibraryLock libraryLock;
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  return b != nullptr && b->findSubBank(name) >= 0;
}

bool PresetSession::subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  const auto* s = b != nullptr ? b->subBankAt(subBank) : nullptr;
  return s != nullptr && s->findPreset(name) >= 0;
}

void PresetSession::addPresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->addListener(listener);
}

void PresetSession::removePresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->removeListener(listener);
}

// ---- finding and selecting ----

void PresetSession::setCurrentNames(const char* bank, const char* subBank, const char* preset) {
  const LibraryLock libraryLock;
  copyName(currentBankName_, bank ? bank : "");
  copyName(currentSubBankName_, subBank ? subBank : "");
  copyName(currentPresetName_, preset ? preset : "");
}

void PresetSession::selectBankByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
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
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  for (int32_t i = 0; i < presetCountCache_; ++i)
    if (library()->getPresetName(bankIndex_, subBankIndex_, i) == name) {
      presetIndex_ = i;
      return;
    }
}

void PresetSession::findPositionBySavedNames() {
  const LibraryLock libraryLock;
  selectBankByName(savedBankName_);
  selectSubBankByName(savedSubBankName_);
  selectPresetByName(savedPresetName_);
}

void PresetSession::banksChanged() { findPositionBySavedNames(); }
void PresetSession::subBanksChanged() { findPositionBySavedNames(); }
void PresetSession::presetsChanged() { findPositionBySavedNames(); }

void PresetSession::storePositionValues() {
  storePositionValue(BANK_POSITION);
  storePositionValue(SUB_BANK_POSITION);
  storePositionValue(PRESET_POSITION);
}

void PresetSession::storePositionValue(int index) {
  if (!program_.hasRecord()) return;
  const RecordLock record = program_.lockRecord();
  ProgramRecord& r = program_.record();
  if (index == BANK_POSITION) r.bankPosition = positionValue(bankIndex_, bankCountCache_);
  if (index == SUB_BANK_POSITION) r.subBankPosition = positionValue(subBankIndex_, subBankCountCache_);
  if (index == PRESET_POSITION) r.presetPosition = positionValue(presetIndex_, presetCountCache_);
}

void PresetSession::selectBank(int32_t bank) {
  const LibraryLock libraryLock;
  if (!library() || !program_.hasRecord()) return;
  bankIndex_ = wrapIndex(bank, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  if (subBankIndex_ >= subBankCountCache_) subBankIndex_ = 0;
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  if (presetIndex_ >= presetCountCache_) presetIndex_ = 0;
  storePositionValue(BANK_POSITION);
  loadPresetText();
}

void PresetSession::selectSubBank(int32_t subBank) {
  const LibraryLock libraryLock;
  if (!library() || !program_.hasRecord()) return;
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  if (presetIndex_ >= presetCountCache_) presetIndex_ = 0;
  storePositionValue(SUB_BANK_POSITION);
  loadPresetText();
}

void PresetSession::selectPresetInSubBank(int32_t preset) {
  const LibraryLock libraryLock;
  if (!library() || !program_.hasRecord()) return;
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValue(PRESET_POSITION);
  loadPresetText();
}

int32_t PresetSession::selectPreset(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock libraryLock;
  if (!library() || !program_.hasRecord()) return 1;
  // The audio renders silence while the record is rewritten.
  ProcessLockImpl::Scope silence(program_.processLock());
  bankIndex_ = wrapIndex(bank, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValues();
  return loadPresetText();
}

void PresetSession::applyPresetPosition(int index, float value) {
  const LibraryLock libraryLock;
  if (!program_.hasRecord() || !library()) return;
  float bankPosition = 0.0f, subBankPosition = 0.0f, presetPosition = 0.0f;
  {
    const RecordLock record = program_.lockRecord();
    program_.parameterTable().setValue(index, value, program_.record());
    bankPosition = program_.record().bankPosition;
    subBankPosition = program_.record().subBankPosition;
    presetPosition = program_.record().presetPosition;
  }
  if (index == BANK_POSITION) {
    bankIndex_ = indexFromValue(bankPosition, bankCountCache_);
    subBankCountCache_ = library()->getSubBankCount(bankIndex_);
    subBankIndex_ = indexFromValue(subBankPosition, subBankCountCache_);
    presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else if (index == SUB_BANK_POSITION) {
    subBankIndex_ = indexFromValue(subBankPosition, subBankCountCache_);
    presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else if (index == PRESET_POSITION) {
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else {
    return;
  }
  if (programChangePending_.exchange(0) != 0) loadPresetText();
}

// ---- loading ----

void PresetSession::stopNotesBeforeLoad() { link_.releaseAllVoices(); }

void PresetSession::refreshAndWrapPosition() {
  bankCountCache_ = library()->bankCount();
  bankIndex_ = wrapIndex(bankIndex_, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  subBankIndex_ = wrapIndex(subBankIndex_, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  presetIndex_ = wrapIndex(presetIndex_, presetCountCache_);
}

void PresetSession::copyLibraryNamesToCurrent() {
  copyName(currentBankName_, library()->getBankName(bankIndex_));
  copyName(currentSubBankName_, library()->getSubBankName(bankIndex_, subBankIndex_));
  copyName(currentPresetName_, library()->getPresetName(bankIndex_, subBankIndex_, presetIndex_));
  std::memcpy(savedBankName_, currentBankName_, sizeof savedBankName_);
  std::memcpy(savedSubBankName_, currentSubBankName_, sizeof savedSubBankName_);
  std::memcpy(savedPresetName_, currentPresetName_, sizeof savedPresetName_);
}

bool PresetSession::readPresetAtPosition(ProgramRecord& loaded, int32_t& loadedFreqEcout) {
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) return false;
  stopNotesBeforeLoad();
  const int32_t before[6] = {bankIndex_, subBankIndex_, presetIndex_, bankCountCache_, subBankCountCache_,
                             presetCountCache_};
  refreshAndWrapPosition();

  // A preset chosen in "All" lives in its real bank.
  int32_t bank = bankIndex_, subBank = subBankIndex_, preset = presetIndex_;
  PresetRecord* entry = lib->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_);
  if (bankIndex_ == lib->realBankCount() && entry != nullptr) {
    bank = entry->originBank;
    subBank = entry->originSubBank;
    preset = entry->originPreset;
  }
  auto file = lib->openPresetFileForRead(bank, subBank, preset);
  // Without a file the instance stays as it is, sound and position: the
  // record is only replaced by a preset that was really read and applied.
  if (!file) {
    bankIndex_ = before[0];
    subBankIndex_ = before[1];
    presetIndex_ = before[2];
    bankCountCache_ = before[3];
    subBankCountCache_ = before[4];
    presetCountCache_ = before[5];
    return false;
  }

  copyLibraryNamesToCurrent();
  {
    const RecordLock record = program_.lockRecord();
    loaded = program_.record();
  }
  loaded.setDefaults();
  loadedFreqEcout = 0;
  if (entry != nullptr) entry->clearAttributes();
  lumo::presets::readPresetText(*file, program_.parameterTable(), loaded, loadedFreqEcout, entry);
  file->close();
  loaded.upgradeLfoWave();
  return true;
}

void PresetSession::adoptLoadedPreset(const ProgramRecord& loaded, int32_t loadedFreqEcout) {
  const RecordLock record = program_.lockRecord();
  program_.record() = loaded;
  program_.setFreqEcoutValue(loadedFreqEcout);
  // Applying the record re-sends the position parameters, which set the
  // indices from these values: they must name the wrapped position.
  storePositionValues();
  composeProgramName();
}

int32_t PresetSession::loadPresetText() {
  const LibraryLock libraryLock;
  ProgramRecord loaded;
  int32_t loadedFreqEcout = 0;
  if (!readPresetAtPosition(loaded, loadedFreqEcout)) return 1;
  {
    // The file is read; the record changes owner only for its replacement.
    const LiveProgram::RecordRewrite rewrite(program_);
    adoptLoadedPreset(loaded, loadedFreqEcout);
    host_.setProgram(0);
  }
  host_.updateDisplay();
  return 0;
}

// ---- deleting ----

// A deletion that could not remove its folder removed nothing: the user is
// told and the position stays where it was. The entry is the one the caller
// saw, wherever another process has moved it since; one that another
// process removed meanwhile answers kNoSuchEntry.
namespace {
int32_t reportFailedDeletion(const char* entry, int32_t code) {
  if (code == BankLibrary::kLibraryBusy)
    warnUser(kDeleteFailedTitle, juce::String(kLibraryBusyMessage) + " Nothing was deleted.");
  else if (code != BankLibrary::kNoSuchEntry)
    warnUser(kDeleteFailedTitle, juce::String("The ") + entry + " could not be deleted. " + kDeleteFailedMessage);
  return code;
}
}  // namespace

int32_t PresetSession::deleteBank(int32_t bank) {
  const LibraryLock libraryLock;
  if (!library()) return BankLibrary::kNoSuchEntry;
  BankLibrary::Position at{bank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("bank", BankLibrary::kLibraryBusy);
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
  const LibraryLock libraryLock;
  if (!library()) return BankLibrary::kNoSuchEntry;
  BankLibrary::Position at{bank, subBank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("sub-bank", BankLibrary::kLibraryBusy);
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
  const LibraryLock libraryLock;
  if (!library()) return BankLibrary::kNoSuchEntry;
  BankLibrary::Position at{bank, subBank, preset};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held()) return reportFailedDeletion("preset", BankLibrary::kLibraryBusy);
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

int32_t PresetSession::exportKind(CCPFileIO* file, int32_t kind) {
  const LibraryLock libraryLock;
  if (file == nullptr || !library()) return 1;
  int32_t bank = bankIndex_, subBank = kind >= 1 ? subBankIndex_.load() : -1,
          preset = kind == 2 ? presetIndex_.load() : -1;
  // A preset shown in "All" is exported from its real bank.
  const PresetRecord* entry = library()->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_);
  if (kind == 2 && bankIndex_ == library()->realBankCount() && entry != nullptr) {
    bank = entry->originBank;
    subBank = entry->originSubBank;
    preset = entry->originPreset;
  }
  PresetBank exported(fileSettings_);
  return exported.exportToFile(file, kind, fileSettings_->saveFolder(), bank, subBank, preset) != 0 ? 1 : 0;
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

  const BankLibrary::ChangeScope change(*lib);
  if (!change.held()) {
    lumo::presets::warnUser(warnings, "Import failed", juce::String(kLibraryBusyMessage) + " Nothing was imported.");
    return 1;
  }
  const std::string name = lumo::presets::uniqueName(
      bank->name().empty() ? std::string("Default") : bank->name(),
      [&](const std::string& candidate) { return lib->findBank(candidate) >= 0; });
  bank->setName(name);
  // The folder is written at the number the bank takes in the list.
  const int32_t number = lib->realBankCount();
  if (bank->writeAsNewBankFolder(number) != 0) return 1;
  if (lib->appendBank(std::move(bank), false) != 0) return 1;  // only the list changes: never fails
  // The folder already holds a name file in the plain form; this one adds the
  // end mark the library writes. When it cannot, the plain one stays and names the bank.
  (void)lib->writeBankNameFile(name, number);
  lib->sortBanks();
  lib->notifyBanksChanged();
  lib->notifyOtherInstances();
  findPositionBySavedNames();
  return 0;
}

void PresetSession::autoloadBanks() {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (lib == nullptr) return;
  // Another host starting meanwhile finds the banks this one brought in.
  const BankLibrary::ChangeScope change(*lib);
  if (!change.held()) return;  // the next start tries again
  std::string dataFolder;
  CCPFileIO::create(fileSettings_)->getDataFolder(dataFolder);
  const juce::File folder = juce::File(juce::String::fromUTF8(dataFolder.c_str())).getChildFile("autoload");
  if (!folder.isDirectory()) return;

  juce::Array<juce::File> files =
      folder.findChildFiles(juce::File::findFiles, false, "*" + juce::String(fileSettings_->bankFileExtension()));
  // Listing order differs between file systems; name order keeps runs repeatable.
  files.sort();
  ImportedBankFiles imported(folder);
  int newFiles = 0;
  for (const juce::File& f : files)
    if (lib->findBank(f.getFileNameWithoutExtension().toStdString()) < 0 && !imported.contains(f)) ++newFiles;
  if (newFiles == 0) return;
  BankAutoLoader(*this, files, imported).run();
}

// ---- start ----

void PresetSession::loadFirstPresets() {
  const lumo::presets::LibraryLock libraryLock;
  auto* library = processWideState().theBankLibrary;
  // A usable sound first: when no preset file can be read, the instance
  // plays the default sound rather than an all-zero (silent) record. Each of
  // the two presets below that can be read replaces the record in turn;
  // only the sound the instance ends with reaches the engine, once (each
  // sound sent costs a start as much as the rest of it together).
  program_.record().setDefaults();
  bool read = false;
  ProgramRecord loaded;
  int32_t loadedFreqEcout = 0;
  auto readAndAdopt = [&] {
    if (readPresetAtPosition(loaded, loadedFreqEcout)) {
      adoptLoadedPreset(loaded, loadedFreqEcout);
      read = true;
    } else {
      storePositionValues();  // the position the read went back to, which the sound re-sends
    }
  };

  bankIndex_ = subBankIndex_ = presetIndex_ = 0;
  newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
  programChangePending_ = 0;
  bankCountCache_ = library->bankCount();
  subBankCountCache_ = library->getSubBankCount(0);
  presetCountCache_ = library->getPresetCount(0, 0);
  readAndAdopt();

  // Then the start-up sound: preset 69 of sub-bank 1 of the "All" bank, as
  // far as the library reaches (the load wraps the position).
  bankIndex_ = bankCountCache_ - 1;
  subBankIndex_ = 1;
  presetIndex_ = 69;
  bankCountCache_ = library->bankCount();
  subBankCountCache_ = library->getSubBankCount(bankIndex_);
  presetCountCache_ = library->getPresetCount(bankIndex_, subBankIndex_);
  storePositionValues();
  readAndAdopt();

  {
    const LiveProgram::RecordRewrite rewrite(program_);
    host_.setProgram(0);
  }
  if (read) host_.updateDisplay();
}

// ---- program name and chunk ----

void PresetSession::composeProgramName() {
  const RecordLock record = program_.lockRecord();
  composeLibraryPath(program_.record(), currentBankName_, currentSubBankName_,
                                   currentPresetName_);
}

void PresetSession::splitProgramName() {
  const RecordLock record = program_.lockRecord();
  splitLibraryPath(program_.record(), currentBankName_, currentSubBankName_,
                                 currentPresetName_);
}

void PresetSession::takeNamesFromChunk() {
  splitProgramName();
  std::memcpy(savedBankName_, currentBankName_, kChunkNameSize);
  std::memcpy(savedSubBankName_, currentSubBankName_, kChunkNameSize);
  std::memcpy(savedPresetName_, currentPresetName_, kChunkNameSize);
  programChangePending_ = 0;
}

// ---- preset position ----

void PresetSession::onPresetPositionParameter(int index, float value) {
  if (onRealTimeThreadOf(owner_)) {
    // Loading a preset reads files: never on the audio thread.
    worker_.request(index);
    return;
  }
  applyPresetPosition(index, value);
  presetPositionsDirect_.fetch_add(1, std::memory_order_relaxed);
}

void PresetSession::performPresetPosition(int index) {
  // The load reads the library's lists and records: no synchronisation may
  // replace them meanwhile.
  const lumo::presets::LibraryLock libraryLock;
  applyPresetPosition(index, program_.getParameter(index));
  presetPositionsDeferred_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lumo::plugin
