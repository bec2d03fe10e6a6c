// Moving in the library and loading: selection by index with wrapping, the
// position parameters (bank, sub-bank, preset), reading a preset's text file
// into the record, and the presets an instance starts with.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "plugin/model/ParameterIds.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "plugin/sound/EngineThread.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/LibraryTreeWalk.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"

namespace lumo::plugin {

using lumo::presets::LibraryLock;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

namespace {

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

// ---- selecting ----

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
  const SessionCall call(*this);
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
  const SessionCall call(*this);
  if (!library() || !program_.hasRecord()) return;
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  if (presetIndex_ >= presetCountCache_) presetIndex_ = 0;
  storePositionValue(SUB_BANK_POSITION);
  loadPresetText();
}

void PresetSession::selectPresetInSubBank(int32_t preset) {
  const SessionCall call(*this);
  if (!library() || !program_.hasRecord()) return;
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValue(PRESET_POSITION);
  loadPresetText();
}

int32_t PresetSession::selectPreset(int32_t bank, int32_t subBank, int32_t preset) {
  const SessionCall call(*this);
  if (!library() || !program_.hasRecord()) return 1;
  bankIndex_ = wrapIndex(bank, bankCountCache_);
  subBankCountCache_ = library()->getSubBankCount(bankIndex_);
  subBankIndex_ = wrapIndex(subBank, subBankCountCache_);
  presetCountCache_ = library()->getPresetCount(bankIndex_, subBankIndex_);
  presetIndex_ = wrapIndex(preset, presetCountCache_);
  storePositionValues();
  return loadPresetText();
}

void PresetSession::applyPresetPosition(int index, float value) {
  const SessionCall call(*this);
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
  if (programChangePending_.exchange(0, std::memory_order_acq_rel) == 0) return;
  const uint64_t chunksAtChange = chunksAtProgramChange_.load(std::memory_order_relaxed);
  const uint64_t settingAtChange = settingAtProgramChange_.load(std::memory_order_relaxed);
  // The record is never held across a file's read: re-sent by a rewrite,
  // the load waits for the worker.
  if (program_.ownedByThisThread()) {
    chunksAtProgramChange_.store(chunksAtChange, std::memory_order_relaxed);
    settingAtProgramChange_.store(settingAtChange, std::memory_order_relaxed);
    programChangePending_.store(1, std::memory_order_release);
    worker_.request(PRESET_POSITION);
    return;
  }
  loadPresetText(chunksAtChange, settingAtChange, AskedBy::ProgramChange);
}

// ---- loading ----

void PresetSession::stopNotesBeforeLoad() { link_.releaseAllVoices(); }

bool PresetSession::takeUpTheTree(std::optional<BankLibrary::ChangeScope>& scope,
                                  std::chrono::milliseconds wait) {
  const BankLibrary::Position chosen{bankIndex_, subBankIndex_, presetIndex_};
  BankLibrary::Position at = chosen;
  scope.emplace(*library(), &at, wait);
  if (!scope->held()) return false;
  // The listeners have put the instance back on its saved names meanwhile.
  if (at.preset < 0) at = chosen;
  bankIndex_ = at.bank;
  subBankIndex_ = at.subBank;
  presetIndex_ = at.preset;
  return true;
}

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

bool PresetSession::readPresetAtPosition(ProgramRecord& loaded, int32_t& loadedFreqEcout,
                                         TakeUpOthers takeUpOthers, AskedBy askedBy) {
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) return false;
  if (askedBy != AskedBy::ProgramChange) stopNotesBeforeLoad();
  const int32_t before[6] = {bankIndex_, subBankIndex_, presetIndex_, bankCountCache_, subBankCountCache_,
                             presetCountCache_};
  // Without a file the instance stays as it is, sound and position: the
  // record is only replaced by a preset that was really read and applied.
  auto stay = [&] {
    bankIndex_ = before[0];
    subBankIndex_ = before[1];
    presetIndex_ = before[2];
    bankCountCache_ = before[3];
    subBankCountCache_ = before[4];
    presetCountCache_ = before[5];
    // Lists read again meanwhile may have moved the entry the instance is on.
    if (lib->getBankName(bankIndex_) != savedBankName_ ||
        lib->getSubBankName(bankIndex_, subBankIndex_) != savedSubBankName_ ||
        lib->getPresetName(bankIndex_, subBankIndex_, presetIndex_) != savedPresetName_) {
      findPositionBySavedNames();
      refreshAndWrapPosition();
    }
    return false;
  };
  // A load someone asked for that reads nothing says why (the start's own
  // loads fall back on the default sound quietly).
  auto refuse = [&](const juce::String& why) {
    if (takeUpOthers == TakeUpOthers::Yes) tellLoadRefused(why);
    return stay();
  };
  refreshAndWrapPosition();
  // The preset read is the one the lists name, so that no other preset's
  // sound is read under this one's name (and saved over it later).
  // Another process's change is taken up first. One that keeps the tree
  // locked (a host stopped in a debugger) holds a load up for a moment at
  // most: then the lists as they are name the preset.
  std::optional<BankLibrary::ChangeScope> reading;
  const bool treeTakenUp = takeUpOthers == TakeUpOthers::No || takeUpTheTree(reading, kLoadWait);
  if (!treeTakenUp && reading->failure() == BankLibrary::kLibraryLockRefused)
    return refuse("The preset could not be loaded. " + libraryLockMessage(BankLibrary::kLibraryLockRefused));
  refreshAndWrapPosition();

  // A preset chosen in "All" lives in its real bank.
  int32_t bank = bankIndex_, subBank = subBankIndex_, preset = presetIndex_;
  PresetRecord* entry = lib->presetRecordAt(bankIndex_, subBankIndex_, presetIndex_);
  if (bankIndex_ == lib->realBankCount() && entry != nullptr) {
    bank = entry->originBank;
    subBank = entry->originSubBank;
    preset = entry->originPreset;
  }
  // Without the tree taken up, the process that keeps it may be in the
  // middle of a change: the folders at the position may hold another preset
  // than the lists say, or none. The sound then comes with the names its own
  // folders bear, and those folders must stay the same through the read.
  const lumo::presets::EntryIdentity folders =
      treeTakenUp ? lumo::presets::EntryIdentity{} : lib->entryIdentityAt(bank, subBank, preset);
  auto file = lib->openPresetFileForRead(bank, subBank, preset);
  if (!file) return refuse(treeTakenUp ? kPresetUnreadableMessage : kPresetInAChangeMessage);
  const std::array<std::string, 3> listed = {lib->getBankName(bank), lib->getSubBankName(bank, subBank),
                                             lib->getPresetName(bank, subBank, preset)};
  const std::array<std::string, 3> named =
      treeTakenUp ? listed : lumo::presets::entryNamesOnDisk(*lib->settings(), bank, subBank, preset);

  {
    const RecordLock record = program_.lockRecord();
    loaded = program_.record();
  }
  loaded.setDefaults();
  loadedFreqEcout = 0;
  // The sound's attributes go to its entry in the lists, not to another one's.
  PresetRecord* attributes = named == listed ? entry : nullptr;
  if (attributes != nullptr) attributes->clearAttributes();
  lumo::presets::readPresetText(*file, program_.parameterTable(), loaded, loadedFreqEcout, attributes);
  file->close();
  if (!treeTakenUp && lib->entryIdentityAt(bank, subBank, preset) != folders) return refuse(kPresetInAChangeMessage);
  loaded.upgradeLfoWave();

  if (treeTakenUp) {
    copyLibraryNamesToCurrent();
    takeEntryAt(bank, subBank, preset);
  } else {
    takeEntryAsRead(named, folders);
  }
  return true;
}

void PresetSession::takeEntryAsRead(const std::array<std::string, 3>& names,
                                    const lumo::presets::EntryIdentity& folders) {
  // In "All" the bank shown is "All" itself.
  copyName(currentBankName_, bankIndex_ == library()->realBankCount() ? library()->getBankName(bankIndex_) : names[0]);
  copyName(currentSubBankName_, names[1]);
  copyName(currentPresetName_, names[2]);
  std::memcpy(savedBankName_, currentBankName_, sizeof savedBankName_);
  std::memcpy(savedSubBankName_, currentSubBankName_, sizeof savedSubBankName_);
  std::memcpy(savedPresetName_, currentPresetName_, sizeof savedPresetName_);
  entry_ = SessionEntry{};
  entry_.identity = folders;
  for (std::size_t level = 0; level < names.size(); ++level) entry_.names[level] = names[level];
}

void PresetSession::tellLoadRefused(const juce::String& why) {
  // Posted: a load MIDI asked for runs on the preset worker, which waits
  // for no one, and the host's thread of a load goes on at once as well.
  lumo::presets::warnUser(lumo::presets::WarningDelivery::WithoutWaiting, kLoadRefusedTitle, why);
}

void PresetSession::adoptLoadedPreset(const ProgramRecord& loaded, int32_t loadedFreqEcout) {
  noteSoundOnDisk(loaded, loadedFreqEcout);
  const RecordLock record = program_.lockRecord();
  soundReplacements_.fetch_add(1, std::memory_order_acq_rel);
  chunksAtLastLoad_ = chunksSet_.load(std::memory_order_acquire);
  program_.record() = loaded;
  program_.setFreqEcoutValue(loadedFreqEcout);
  // Applying the record re-sends the position parameters, which set the
  // indices from these values: they must name the wrapped position.
  storePositionValues();
  composeProgramName();
}

int32_t PresetSession::loadPresetText() {
  const SessionCall call(*this);
  return loadPresetText(chunksSet_.load(std::memory_order_acquire), callSince_);
}

int32_t PresetSession::loadPresetText(uint64_t chunksBefore, uint64_t since, AskedBy askedBy) {
  const LibraryLock libraryLock;
  // A chunk the host set since the load was asked for wins: the load then
  // keeps out; values set since then come after the preset.
  ProgramRecord loaded;
  int32_t loadedFreqEcout = 0;
  if (!readPresetAtPosition(loaded, loadedFreqEcout, TakeUpOthers::Yes, askedBy)) return 1;
  // The file is read and the memory of the effects it switches on is made:
  // the record changes owner only for its replacement.
  const LiveProgram::PreparedLines lines(program_, loaded);
  {
    const LiveProgram::RecordRewrite rewrite(program_, &lines, since);
    if (chunksSet_.load(std::memory_order_acquire) != chunksBefore) return 1;
    adoptLoadedPreset(loaded, loadedFreqEcout);
    host_.setProgram(0);
    if (askedBy == AskedBy::ProgramChange && link_.notesPlayOn()) {
      // The player's notes after the program change sound already: they
      // glide to the preset, and silent voices start their next note on it.
      link_.settleSilentVoices();
    } else {
      // The notes were let go as the load began, or (a program change's) are
      // now: the preset starts as a chunk does, as in a fresh instance.
      if (askedBy == AskedBy::ProgramChange) link_.releaseAllVoices();
      link_.startNewSound();
    }
  }
  host_.updateDisplay();
  return 0;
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
    // The library's start has just read the tree as the other processes
    // left it (or waited for them as long as a start does).
    if (readPresetAtPosition(loaded, loadedFreqEcout, TakeUpOthers::No)) {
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
    ProgramRecord first;
    {
      const RecordLock record = program_.lockRecord();
      first = program_.record();
    }
    const LiveProgram::PreparedLines lines(program_, first);
    const LiveProgram::RecordRewrite rewrite(program_, &lines);
    host_.setProgram(0);
  }
  if (read) host_.updateDisplay();
}

// ---- preset position ----

void PresetSession::onPresetPositionParameter(int index, float value) {
  // Moving reads the library: never on a thread that must not wait (the
  // audio thread), nor where the library's lock would come after the
  // record's (a rewrite without it, like a host's chunk, re-sending the
  // positions).
  if (!threads_.mayWaitOnThisThread() ||
      (program_.ownedByThisThread() && !lumo::presets::LibraryLock::heldByThisThread())) {
    if (!namesWhereTheSessionStands(index, value)) worker_.request(index);
    return;
  }
  applyPresetPosition(index, value);
  presetPositionsDirect_.fetch_add(1, std::memory_order_relaxed);
}

bool PresetSession::namesWhereTheSessionStands(int index, float value) const {
  // A worker with work of its own may be about to move the session: the
  // value goes to it then, and it reads what the record holds as it comes.
  if (programChangePending_.load(std::memory_order_acquire) != 0 || !worker_.idle()) return false;
  if (index == BANK_POSITION) return indexFromValue(value, bankCountCache_) == bankIndex_;
  if (index == SUB_BANK_POSITION) return indexFromValue(value, subBankCountCache_) == subBankIndex_;
  if (index == PRESET_POSITION) return indexFromValue(value, presetCountCache_) == presetIndex_;
  return false;
}

void PresetSession::performPresetPosition(int index) {
  // The load reads the library's lists and records: no synchronisation may
  // replace them meanwhile. Asked for by the audio thread (a program change),
  // it waits for another process no longer than a load does: a save of this
  // process that waits for one gives way to it.
  const SessionCall call(*this, LibraryLock::Patience::Brief);
  applyPresetPosition(index, program_.getParameter(index));
  presetPositionsDeferred_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lumo::plugin
