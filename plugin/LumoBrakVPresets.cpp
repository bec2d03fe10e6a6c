// The plug-in's place in the preset library: the current bank, sub-bank and
// preset with their names, selection with wrapping, loading a preset's text
// file into the program record, saving the record (creating and renaming
// library entries as the names ask), deletion, export, import and the bank
// autoload. File I/O here runs on the caller's thread, never on the audio
// thread. Every operation holds the library lock from start to end, so no
// synchronisation replaces the lists between its steps, and takes the record
// lock after it where it reads or writes the program record.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/BankAutoLoader.h"
#include "plugin/ImportedBankFiles.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"
#include "presets/UniqueName.h"
#include "presets/UserDialogs.h"

using lumo::plugin::ProgramRecord;
using lumo::plugin::RecordLock;
using lumo::presets::CCPFileIO;
using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using lumo::presets::PresetRecord;

namespace {

BankLibrary* library() { return lumo::plugin::processWideState().theBankLibrary; }

constexpr const char* kSaveFailedTitle = "Save failed";
constexpr const char* kSaveFailedMessage =
    "The preset could not be saved: its file is read-only or the disk refused to store it.";
constexpr const char* kLibraryBusyMessage =
    "Another program using the preset library kept it busy too long; please try again.";
constexpr const char* kEntryGoneMessage = "Another program has removed or renamed this entry meanwhile.";
constexpr const char* kDeleteFailedTitle = "Delete failed";
constexpr const char* kDeleteFailedMessage =
    "A folder of it cannot be removed (it may be write-protected). Nothing was deleted.";

void warnUser(const char* title, const juce::String& message) {
  lumo::presets::warnUser(lumo::presets::WarningDelivery::WaitForUser, title, message);
}

// Copies a name into a buffer of `capacity` bytes, cut to fit, NUL-terminated.
void copyName(char* buffer, std::size_t capacity, const std::string& name) {
  if (buffer == nullptr || capacity == 0) return;
  const std::size_t length = std::min(name.size(), capacity - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

template <std::size_t N>
void copyName(char (&buffer)[N], const std::string& name) {
  copyName(buffer, N, name);
}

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

// ---- queries ----

int32_t LumoBrakV::bankCount() const { return library() ? library()->bankCount() : 0; }
int32_t LumoBrakV::subBankCount(int32_t bank) const { return library() ? library()->getSubBankCount(bank) : 0; }
int32_t LumoBrakV::presetCount(int32_t bank, int32_t subBank) const {
  return library() ? library()->getPresetCount(bank, subBank) : -1;
}
bool LumoBrakV::hasBankNamed(const char* name) const {
  return name != nullptr && library() && library()->findBank(name) >= 0;
}
bool LumoBrakV::isUserBank(int32_t bank) const { return library() && library()->isUserBank(bank); }
std::string LumoBrakV::bankName(int32_t bank) const { return library() ? library()->getBankName(bank) : "Error"; }
std::string LumoBrakV::subBankName(int32_t bank, int32_t subBank) const {
  return library() ? library()->getSubBankName(bank, subBank) : "Error";
}
std::string LumoBrakV::presetName(int32_t bank, int32_t subBank, int32_t preset) const {
  return library() ? library()->getPresetName(bank, subBank, preset) : "Error";
}

void LumoBrakV::copyBankName(char* buffer, int32_t bank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize, bankName(bank));
}

void LumoBrakV::copySubBankName(char* buffer, int32_t subBank, int32_t bank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize, subBankName(bank < 0 ? bankIndex_.load() : bank, subBank));
}

void LumoBrakV::copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  copyName(buffer, kNameCopySize,
           presetName(bank < 0 ? bankIndex_.load() : bank, subBank < 0 ? subBankIndex_.load() : subBank, preset));
}

void LumoBrakV::copyCurrentNames(char* bank, char* subBank, char* preset) const {
  const LibraryLock libraryLock;
  copyName(bank, kPresetNameCapacity, currentBankName_);
  copyName(subBank, kPresetNameCapacity, currentSubBankName_);
  copyName(preset, kPresetNameCapacity, currentPresetName_);
}

std::string LumoBrakV::autoloadFolderPath() const {
  std::string folder;
  CCPFileIO::create(presetFileSettings_)->getDataFolder(folder);
  return folder + presetFileSettings_->separator() + "autoload";
}

bool LumoBrakV::bankHasSubBank(const char* name, int32_t bank) const {
  const LibraryLock libraryLock;
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  return b != nullptr && b->findSubBank(name) >= 0;
}

bool LumoBrakV::subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const {
  const LibraryLock libraryLock;
  const PresetBank* b = library() && name ? library()->bankAt(bank) : nullptr;
  const auto* s = b != nullptr ? b->subBankAt(subBank) : nullptr;
  return s != nullptr && s->findPreset(name) >= 0;
}

void LumoBrakV::addPresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->addListener(listener);
}

void LumoBrakV::removePresetTreeListener(PresetTreeListener* listener) {
  if (library()) library()->removeListener(listener);
}

// ---- finding and selecting ----

void LumoBrakV::setCurrentNames(const char* bank, const char* subBank, const char* preset) {
  const LibraryLock libraryLock;
  copyName(currentBankName_, bank ? bank : "");
  copyName(currentSubBankName_, subBank ? subBank : "");
  copyName(currentPresetName_, preset ? preset : "");
}

void LumoBrakV::selectBankByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  bankCountCache_ = library()->bankCount();
  for (int32_t b = 0; b < bankCountCache_; ++b)
    if (library()->getBankName(b) == name) {
      bankIndex_ = b;
      return;
    }
}

void LumoBrakV::selectSubBankByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  for (int32_t s = 0; s < subBankCountCache_; ++s)
    if (library()->getSubBankName(bankIndex_, s) == name) {
      subBankIndex_ = s;
      return;
    }
}

void LumoBrakV::selectPresetByName(const char* name) {
  const LibraryLock libraryLock;
  if (!library() || name == nullptr) return;
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  for (int32_t i = 0; i < presetCountCache_; ++i)
    if (library()->getPresetName(bankIndex_, subBankIndex_, i) == name) {
      presetIndex_ = i;
      return;
    }
}

void LumoBrakV::findPositionBySavedNames() {
  const LibraryLock libraryLock;
  selectBankByName(savedBankName_);
  selectSubBankByName(savedSubBankName_);
  selectPresetByName(savedPresetName_);
}

void LumoBrakV::banksChanged() { findPositionBySavedNames(); }
void LumoBrakV::subBanksChanged() { findPositionBySavedNames(); }
void LumoBrakV::presetsChanged() { findPositionBySavedNames(); }

void LumoBrakV::storePositionValues() {
  storePositionValue(lumo::plugin::BANK_POSITION);
  storePositionValue(lumo::plugin::SUB_BANK_POSITION);
  storePositionValue(lumo::plugin::PRESET_POSITION);
}

void LumoBrakV::storePositionValue(int index) {
  if (!live_.hasRecord()) return;
  const RecordLock record = live_.lockRecord();
  ProgramRecord& r = live_.record();
  if (index == lumo::plugin::BANK_POSITION) r.bankPosition = positionValue(bankIndex_, bankCountCache_);
  if (index == lumo::plugin::SUB_BANK_POSITION) r.subBankPosition = positionValue(subBankIndex_, subBankCountCache_);
  if (index == lumo::plugin::PRESET_POSITION) r.presetPosition = positionValue(presetIndex_, presetCountCache_);
}

void LumoBrakV::selectBank(int32_t bank) {
  const LibraryLock libraryLock;
  if (!library() || !live_.hasRecord()) return;
  bankIndex_ = wrapIndex(bank, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  if (subBankIndex_ >= subBankCountCache_) subBankIndex_ = 0;
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  if (presetIndex_ >= presetCountCache_) presetIndex_ = 0;
  storePositionValue(lumo::plugin::BANK_POSITION);
  loadPresetText();
}

void LumoBrakV::selectSubBank(int32_t subBank) {
  const LibraryLock libraryLock;
  if (!library() || !live_.hasRecord()) return;
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  if (presetIndex_ >= presetCountCache_) presetIndex_ = 0;
  storePositionValue(lumo::plugin::SUB_BANK_POSITION);
  loadPresetText();
}

void LumoBrakV::selectPresetInSubBank(int32_t preset) {
  const LibraryLock libraryLock;
  if (!library() || !live_.hasRecord()) return;
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValue(lumo::plugin::PRESET_POSITION);
  loadPresetText();
}

int32_t LumoBrakV::selectPreset(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock libraryLock;
  if (!library() || !live_.hasRecord()) return 1;
  // The audio renders silence while the record is rewritten.
  ProcessLockImpl::Scope silence(live_.processLock());
  bankIndex_ = wrapIndex(bank, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValues();
  return loadPresetText();
}

void LumoBrakV::applyPresetPosition(int index, float value) {
  const LibraryLock libraryLock;
  if (!live_.hasRecord() || !library()) return;
  float bankPosition = 0.0f, subBankPosition = 0.0f, presetPosition = 0.0f;
  {
    const RecordLock record = live_.lockRecord();
    live_.parameterTable().setValue(index, value, live_.record());
    bankPosition = live_.record().bankPosition;
    subBankPosition = live_.record().subBankPosition;
    presetPosition = live_.record().presetPosition;
  }
  if (index == lumo::plugin::BANK_POSITION) {
    bankIndex_ = indexFromValue(bankPosition, bankCountCache_);
    subBankCountCache_ = library()->getSubBankCount(bankIndex_);
    subBankIndex_ = indexFromValue(subBankPosition, subBankCountCache_);
    presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else if (index == lumo::plugin::SUB_BANK_POSITION) {
    subBankIndex_ = indexFromValue(subBankPosition, subBankCountCache_);
    presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else if (index == lumo::plugin::PRESET_POSITION) {
    presetIndex_ = indexFromValue(presetPosition, presetCountCache_);
  } else {
    return;
  }
  if (programChangePending_.exchange(0) != 0) loadPresetText();
}

// ---- loading ----

void LumoBrakV::stopNotesBeforeLoad() { engineLink_.releaseAllVoices(); }

void LumoBrakV::refreshAndWrapPosition() {
  bankCountCache_ = library()->bankCount();
  bankIndex_ = wrapIndex(bankIndex_, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  subBankIndex_ = wrapIndex(subBankIndex_, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  presetIndex_ = wrapIndex(presetIndex_, presetCountCache_);
}

void LumoBrakV::copyLibraryNamesToCurrent() {
  copyName(currentBankName_, library()->getBankName(bankIndex_));
  copyName(currentSubBankName_, library()->getSubBankName(bankIndex_, subBankIndex_));
  copyName(currentPresetName_, library()->getPresetName(bankIndex_, subBankIndex_, presetIndex_));
  std::memcpy(savedBankName_, currentBankName_, sizeof savedBankName_);
  std::memcpy(savedSubBankName_, currentSubBankName_, sizeof savedSubBankName_);
  std::memcpy(savedPresetName_, currentPresetName_, sizeof savedPresetName_);
}

bool LumoBrakV::readPresetAtPosition(ProgramRecord& loaded, int32_t& loadedFreqEcout) {
  BankLibrary* lib = library();
  if (lib == nullptr || !live_.hasRecord()) return false;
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
    const RecordLock record = live_.lockRecord();
    loaded = live_.record();
  }
  loaded.setDefaults();
  loadedFreqEcout = 0;
  if (entry != nullptr) entry->clearAttributes();
  lumo::presets::readPresetText(*file, live_.parameterTable(), loaded, loadedFreqEcout, entry);
  file->close();
  loaded.upgradeLfoWave();
  return true;
}

void LumoBrakV::adoptLoadedPreset(const ProgramRecord& loaded, int32_t loadedFreqEcout) {
  const RecordLock record = live_.lockRecord();
  live_.record() = loaded;
  freqEcoutValue_ = loadedFreqEcout;
  // Applying the record re-sends the position parameters, which set the
  // indices from these values: they must name the wrapped position.
  storePositionValues();
  composeProgramName();
}

int32_t LumoBrakV::loadPresetText() {
  const LibraryLock libraryLock;
  ProgramRecord loaded;
  int32_t loadedFreqEcout = 0;
  if (!readPresetAtPosition(loaded, loadedFreqEcout)) return 1;
  {
    // The file is read; the record changes owner only for its replacement.
    const lumo::plugin::LiveProgram::RecordRewrite rewrite(live_);
    adoptLoadedPreset(loaded, loadedFreqEcout);
    setProgram(0);
  }
  updateDisplay();
  return 0;
}

// ---- saving ----

int32_t LumoBrakV::savePresetText() {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (lib == nullptr || !live_.hasRecord()) return 1;
  // No other process changes the tree from the first step of the save to
  // its file, and the save starts from the tree as they left it (the
  // position follows its names meanwhile).
  const BankLibrary::ChangeScope change(*lib);
  if (!change.held()) {
    newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
    warnUser(kSaveFailedTitle, kLibraryBusyMessage);
    return 1;
  }

  // In "All" the entries are those of the preset's real bank. The origin is
  // looked up afresh at every step, since renames re-sort the lists.
  bool inAll = bankIndex_ == lib->realBankCount() &&
               lib->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_) != nullptr;
  auto origin = [&]() -> const PresetRecord* {
    return inAll ? lib->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_) : nullptr;
  };
  auto theBank = [&] { return origin() ? origin()->originBank : bankIndex_.load(); };
  auto theSubBank = [&] { return origin() ? origin()->originSubBank : subBankIndex_.load(); };
  auto thePreset = [&] { return origin() ? origin()->originPreset : presetIndex_.load(); };
  auto copyToSaved = [&] {
    std::memcpy(savedBankName_, currentBankName_, sizeof savedBankName_);
    std::memcpy(savedSubBankName_, currentSubBankName_, sizeof savedSubBankName_);
    std::memcpy(savedPresetName_, currentPresetName_, sizeof savedPresetName_);
  };
  auto copyToCurrent = [&] {
    std::memcpy(currentBankName_, savedBankName_, sizeof currentBankName_);
    std::memcpy(currentSubBankName_, savedSubBankName_, sizeof currentSubBankName_);
    std::memcpy(currentPresetName_, savedPresetName_, sizeof currentPresetName_);
  };
  // The sound as it is now, written from a copy: the record is not held
  // during the write.
  auto writeSound = [&](CCPFileIO& file, const lumo::presets::PresetTextHeader& header,
                        const PresetRecord* attributes) {
    ProgramRecord sound;
    int32_t freqEcout = 0;
    {
      const RecordLock record = live_.lockRecord();
      sound = live_.record();
      freqEcout = freqEcoutValue_;
    }
    return lumo::presets::writePresetText(file, live_.parameterTable(), sound, freqEcout, header, attributes);
  };
  // An entry this save makes appears on disk whole, its preset file holding
  // the sound: a save cut short never leaves an empty preset behind.
  bool soundStored = false;
  const BankLibrary::PresetContent newPresetSound = [&](CCPFileIO& file,
                                                        const lumo::presets::PresetTextHeader& names) {
    const int32_t written = writeSound(file, names, nullptr);
    soundStored = written == 0;
    return written;
  };
  // A folder that cannot be made or named stops the save: nothing is
  // written, and the position and names return to the entry the library has
  // there (writing on would land in another preset's folder).
  const int32_t startPosition[3] = {bankIndex_, subBankIndex_, presetIndex_};
  // What this save made (a bank, or a sub-bank or preset in an existing
  // bank, by name) goes again when the save fails.
  std::string madeBank;
  std::vector<std::string> madeEntry;  // bank and sub-bank, or bank, sub-bank and preset
  auto noteMade = [&](std::vector<std::string> names) {
    if (madeBank.empty() && madeEntry.empty()) madeEntry = std::move(names);
  };
  auto removeMade = [&] {
    if (!madeBank.empty()) {
      (void)lib->deleteBank(lib->findBank(madeBank));
      return;
    }
    if (madeEntry.empty()) return;
    const int32_t b = lib->findBank(madeEntry[0]);
    const PresetBank* bank = lib->bankAt(b);
    const int32_t s = bank != nullptr ? bank->findSubBank(madeEntry[1]) : -1;
    if (s < 0) return;
    if (madeEntry.size() == 2) {
      (void)lib->deleteSubBank(b, s);
      return;
    }
    const int32_t i = bank->subBankAt(s)->findPreset(madeEntry[2]);
    if (i >= 0) (void)lib->deletePreset(b, s, i);
  };
  // Names this save changed before a later step failed: the user is told,
  // since the renames stay.
  std::vector<std::string> renames;
  auto noteRename = [&](const char* kind, const std::string& before, const char* after, int32_t result) {
    if (result == 0 && before != after)
      renames.push_back(std::string("the ") + kind + " \"" + before + "\" is now named \"" + after + "\"");
    return result;
  };
  auto failureMessage = [&](int32_t code) {
    juce::String text = code == BankLibrary::kLibraryBusy ? kLibraryBusyMessage
                        : code == BankLibrary::kNoSuchEntry ? kEntryGoneMessage
                                                            : kSaveFailedMessage;
    if (renames.empty()) return text + " Nothing was replaced.";
    text << " The sound was not stored, but ";
    for (std::size_t k = 0; k < renames.size(); ++k) text << (k == 0 ? "" : " and ") << renames[k];
    return text + ".";
  };
  auto fail = [&](int32_t code = 1) {
    removeMade();
    warnUser(kSaveFailedTitle, failureMessage(code));
    newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
    bankIndex_ = startPosition[0];
    subBankIndex_ = startPosition[1];
    presetIndex_ = startPosition[2];
    refreshAndWrapPosition();
    copyLibraryNamesToCurrent();
    return 1;
  };

  int32_t result = 0;
  if (newBankPending_ == 0) {
    bankIndex_ = -1;
    selectBankByName(savedBankName_);
    if (bankIndex_ == -1) {
      std::string b = savedBankName_, s = savedSubBankName_, p = savedPresetName_;
      if ((result = lib->createBank(b, s, p, newPresetSound)) != 0) return fail(result);
      madeBank = b;
      copyName(savedBankName_, b);
      copyName(savedSubBankName_, s);
      copyName(savedPresetName_, p);
      selectBankByName(savedBankName_);
      copyToCurrent();
    }
    if (newSubBankPending_ == 0) {
      subBankIndex_ = -1;
      selectSubBankByName(savedSubBankName_);
      if (subBankIndex_ == -1) {
        std::string s = savedSubBankName_, p = savedPresetName_;
        if ((result = lib->createSubBank(s, p, theBank(), newPresetSound)) != 0) return fail(result);
        noteMade({lib->getBankName(theBank()), s});
        copyName(savedSubBankName_, s);
        copyName(savedPresetName_, p);
        selectSubBankByName(savedSubBankName_);
        copyToCurrent();
      }
      if (newPresetPending_ == 0) {
        presetIndex_ = -1;
        selectPresetByName(savedPresetName_);
        if (presetIndex_ == -1) {
          std::string p = savedPresetName_;
          if ((result = lib->createPreset(p, theBank(), theSubBank(), newPresetSound)) != 0) return fail(result);
          noteMade({lib->getBankName(theBank()), lib->getSubBankName(theBank(), theSubBank()), p});
          copyName(savedPresetName_, p);
          selectPresetByName(savedPresetName_);
          copyToCurrent();
        }
        copyToSaved();
      }
    }
  }
  if (newBankPending_ != 0) {
    newBankPending_ = 0;
    std::string b, s, p;
    if ((result = lib->createBank(b, s, p, newPresetSound)) != 0) return fail(result);
    madeBank = b;
    copyName(currentBankName_, b);
    copyName(currentSubBankName_, s);
    copyName(currentPresetName_, p);
    copyToSaved();
    inAll = false;
    findPositionBySavedNames();
  }
  if (newSubBankPending_ != 0) {
    newSubBankPending_ = 0;
    std::string s, p;
    if ((result = lib->createSubBank(s, p, theBank(), newPresetSound)) != 0) return fail(result);
    noteMade({lib->getBankName(theBank()), s});
    copyName(currentSubBankName_, s);
    copyName(currentPresetName_, p);
    copyName(savedSubBankName_, s);
    copyName(savedPresetName_, p);
    selectSubBankByName(savedSubBankName_);
    selectPresetByName(savedPresetName_);
  }
  if (newPresetPending_ != 0) {
    newPresetPending_ = 0;
    std::string p;
    if ((result = lib->createPreset(p, theBank(), theSubBank(), newPresetSound)) != 0) return fail(result);
    noteMade({lib->getBankName(theBank()), lib->getSubBankName(theBank(), theSubBank()), p});
    copyName(currentPresetName_, p);
    copyName(savedPresetName_, p);
    selectPresetByName(savedPresetName_);
  }

  if (!inAll) {
    const std::string before = lib->getBankName(bankIndex_);
    if ((result = noteRename("bank", before, savedBankName_, lib->renameBank(savedBankName_, bankIndex_))) != 0)
      return fail(result);
    std::memcpy(currentBankName_, savedBankName_, sizeof currentBankName_);
    selectBankByName(savedBankName_);
  }
  const std::string subBankBefore = lib->getSubBankName(theBank(), theSubBank());
  if ((result = noteRename("sub-bank", subBankBefore, savedSubBankName_,
                       lib->renameSubBank(savedSubBankName_, theBank(), theSubBank()))) != 0)
    return fail(result);
  std::memcpy(currentSubBankName_, savedSubBankName_, sizeof currentSubBankName_);
  selectSubBankByName(savedSubBankName_);
  const std::string presetBefore = lib->getPresetName(theBank(), theSubBank(), thePreset());
  if ((result = noteRename("preset", presetBefore, savedPresetName_,
                       lib->renamePreset(savedPresetName_, theBank(), theSubBank(), thePreset()))) != 0)
    return fail(result);
  std::memcpy(currentPresetName_, savedPresetName_, sizeof currentPresetName_);
  selectPresetByName(savedPresetName_);

  // The file of an entry that was there before; a file that cannot be
  // opened (read-only) or stored leaves the previous one in place.
  if (!soundStored) {
    if (auto file = lib->openPresetFileForWrite(theBank(), theSubBank(), thePreset())) {
      lumo::presets::PresetTextHeader header;
      header.bankName = inAll ? lib->getBankName(theBank()) : std::string(currentBankName_);
      header.subBankName = currentSubBankName_;
      header.presetName = currentPresetName_;
      const int32_t written =
          writeSound(*file, header, lib->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_));
      const int32_t closed = file->close();
      soundStored = written == 0 && closed == 0;
    }
  }
  if (!soundStored && (!madeBank.empty() || !madeEntry.empty())) return fail();

  storePositionValues();
  composeProgramName();
  lib->rebuildAllBank();
  if (!soundStored) warnUser(kSaveFailedTitle, failureMessage(1));
  return soundStored ? 0 : 1;
}

int32_t LumoBrakV::savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (lib == nullptr || !live_.hasRecord()) return 1;
  // The slot is the one the caller saw, wherever another process has moved it since.
  BankLibrary::Position at{bank, subBank, preset};
  const BankLibrary::ChangeScope change(*lib, &at);
  if (!change.held()) {
    warnUser(kSaveFailedTitle, juce::String(kLibraryBusyMessage) + " Nothing was replaced.");
    return 1;
  }
  // Only a preset that exists in a user bank is overwritten (never a factory
  // preset, nor one seen through "All").
  if (at.bank < 0 || at.bank >= lib->realBankCount() || !lib->isUserBank(at.bank)) return 1;
  if (at.subBank < 0 || at.subBank >= lib->getSubBankCount(at.bank)) return 1;
  if (at.preset < 0 || at.preset >= lib->getPresetCount(at.bank, at.subBank)) return 1;
  // The slot becomes the position with its own names, and the record as it
  // is now (the user's edits) is written into it: nothing is loaded first.
  bankIndex_ = at.bank;
  subBankIndex_ = at.subBank;
  presetIndex_ = at.preset;
  refreshAndWrapPosition();
  copyLibraryNamesToCurrent();
  return savePresetText();
}

int32_t LumoBrakV::saveAsNewBank() {
  const LibraryLock libraryLock;
  newBankPending_ = 1;
  const int32_t saved = savePresetText();
  storePositionValue(lumo::plugin::BANK_POSITION);
  return saved;
}

int32_t LumoBrakV::saveAsNewSubBank(int32_t bank) {
  const LibraryLock libraryLock;
  if (!library()) return 1;
  BankLibrary::Position at{bank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held() || at.bank < 0) {
    warnUser(kSaveFailedTitle, juce::String(change.held() ? kEntryGoneMessage : kLibraryBusyMessage) +
                                   " Nothing was replaced.");
    return 1;
  }
  newSubBankPending_ = 1;
  bankIndex_ = at.bank;
  bankCountCache_ = library()->bankCount();
  copyName(savedBankName_, library()->getBankName(at.bank));
  copyName(currentBankName_, library()->getBankName(at.bank));
  const int32_t saved = savePresetText();
  storePositionValue(lumo::plugin::SUB_BANK_POSITION);
  return saved;
}

int32_t LumoBrakV::saveAsNewPreset(int32_t bank, int32_t subBank) {
  const LibraryLock libraryLock;
  if (!library()) return 1;
  BankLibrary::Position at{bank, subBank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held() || at.subBank < 0) {
    warnUser(kSaveFailedTitle, juce::String(change.held() ? kEntryGoneMessage : kLibraryBusyMessage) +
                                   " Nothing was replaced.");
    return 1;
  }
  newPresetPending_ = 1;
  bankIndex_ = at.bank;
  bankCountCache_ = library()->bankCount();
  subBankIndex_ = at.subBank;
  subBankCountCache_ = library()->getSubBankCount(at.bank);
  copyName(savedBankName_, library()->getBankName(at.bank));
  copyName(currentBankName_, library()->getBankName(at.bank));
  copyName(savedSubBankName_, library()->getSubBankName(at.bank, at.subBank));
  copyName(currentSubBankName_, library()->getSubBankName(at.bank, at.subBank));
  const int32_t saved = savePresetText();
  storePositionValues();
  return saved;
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

int32_t LumoBrakV::deleteBank(int32_t bank) {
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

int32_t LumoBrakV::deleteSubBank(int32_t bank, int32_t subBank) {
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
  storePositionValue(lumo::plugin::PRESET_POSITION);
  loadPresetText();
  return 0;
}

int32_t LumoBrakV::deletePreset(int32_t bank, int32_t subBank, int32_t preset) {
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

int32_t LumoBrakV::exportKind(CCPFileIO* file, int32_t kind) {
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
  PresetBank exported(presetFileSettings_);
  return exported.exportToFile(file, kind, presetFileSettings_->saveFolder(), bank, subBank, preset) != 0 ? 1 : 0;
}

int32_t LumoBrakV::exportBank(CCPFileIO* file) { return exportKind(file, 0); }
int32_t LumoBrakV::exportSubBank(CCPFileIO* file) { return exportKind(file, 1); }
int32_t LumoBrakV::exportPreset(CCPFileIO* file) { return exportKind(file, 2); }

int32_t LumoBrakV::importBankFile(CCPFileIO* file, lumo::presets::WarningDelivery warnings) {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (file == nullptr || lib == nullptr) return 1;
  auto bank = std::make_unique<PresetBank>(presetFileSettings_);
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

void LumoBrakV::autoloadBanks() {
  const LibraryLock libraryLock;
  BankLibrary* lib = library();
  if (lib == nullptr) return;
  // Another host starting meanwhile finds the banks this one brought in.
  const BankLibrary::ChangeScope change(*lib);
  if (!change.held()) return;  // the next start tries again
  std::string dataFolder;
  CCPFileIO::create(presetFileSettings_)->getDataFolder(dataFolder);
  const juce::File folder = juce::File(juce::String::fromUTF8(dataFolder.c_str())).getChildFile("autoload");
  if (!folder.isDirectory()) return;

  juce::Array<juce::File> files =
      folder.findChildFiles(juce::File::findFiles, false, "*" + juce::String(presetFileSettings_->bankFileExtension()));
  // Listing order differs between file systems; name order keeps runs repeatable.
  files.sort();
  ImportedBankFiles imported(folder);
  int newFiles = 0;
  for (const juce::File& f : files)
    if (lib->findBank(f.getFileNameWithoutExtension().toStdString()) < 0 && !imported.contains(f)) ++newFiles;
  if (newFiles == 0) return;
  BankAutoLoader(*this, files, imported).run();
}
