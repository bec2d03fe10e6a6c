// The sound a save stores is the sound as it was when the save was asked
// for, into the entry it was asked for. A save that waits for another
// process's lock file gives way to a program change of this process (MIDI),
// which must not wait ten seconds behind it, and a host may set a chunk
// meanwhile: either replaces the sound. The save waits for that, and once
// it has the library stores the sound asked for, where it was asked to go,
// and puts the session back on the preset the program change loaded (or
// the entry the chunk's names named); where that is the preset just stored
// into, the session holds what is now on disk. The user is told either
// way; no message asks to try again, which would store the new sound.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/CrossProcessLock.h"
#include "presets/LibraryLock.h"

namespace lumo::plugin {

using lumo::presets::LibraryLock;
using namespace lumo::plugin::session;

namespace {

inline constexpr const char* kAskedSoundReplacedMessage =
    "Another program using the preset library kept it busy too long. The sound you asked to save was not saved: "
    "a program change or a restored state has replaced it meanwhile. Nothing was stored.";
// Said after the save's own reason when the sound asked for could not be
// stored: its reason may ask to try again.
inline constexpr const char* kAskedSoundLostMessage =
    "That was the sound you asked to save before a program change or a restored state replaced it: it is not "
    "kept, and saving again would store the sound that replaced it instead.";

}  // namespace

int32_t PresetSession::saveBehindProgramChanges(int32_t (PresetSession::*save)()) {
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) {
    const LibraryLock libraryLock;
    return (this->*save)();
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + lumo::presets::CrossProcessLock::kChangeWait;
  std::optional<AskedSave> asked;
  for (;;) {
    {
      const LibraryLock libraryLock;
      const SaveUnderWay waiting(savesUnderWay_);
      // What is stored and where is taken as the save is asked for, before
      // it waits for another process.
      if (!asked) asked = askedSave();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::max(Clock::duration::zero(), deadline - Clock::now()));
      const BankLibrary::ChangeScope change(*lib, nullptr, left);
      const bool replaced = soundReplacements() != asked->sound.replacements;
      if (change.held()) {
        if (replaced) return storeAsAsked(*asked, save);
        askedSound_ = &asked->sound;
        const int32_t saved = (this->*save)();
        askedSound_ = nullptr;
        takeStateNamesLeft();  // of a chunk set while it waited
        return saved;
      }
      if (!change.gaveWay()) {
        newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
        warnUser(kSaveFailedTitle, replaced ? juce::String(kAskedSoundReplacedMessage)
                                            : libraryLockMessage(change.failure()));
        return 1;
      }
    }
    // The program change has the library once nobody waits for it briefly;
    // the next attempt then waits for its load to end.
    while (LibraryLock::aBriefWaiterWaits() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

PresetSession::AskedSound PresetSession::soundAsked() {
  // Names a chunk left to the worker belong to the sound it set.
  takeStateNamesLeft();
  AskedSound asked;
  {
    const RecordLock record = program_.lockRecord();
    asked.sound = program_.record();
    asked.freqEcout = program_.freqEcoutValue();
    asked.replacements = soundReplacements();
  }
  asked.soundOnDisk = soundOnDisk_;
  asked.chunks = chunksSet_.load(std::memory_order_acquire);
  // A chunk that landed in between left its names too.
  takeStateNamesLeft(asked.replacements);
  return asked;
}

PresetSession::HoldingTheSoundAsked::HoldingTheSoundAsked(PresetSession& session) : session_(session) {
  if (session.askedSound_ != nullptr || !session.program_.hasRecord()) return;
  asked_ = session.soundAsked();
  session.askedSound_ = &*asked_;
}

PresetSession::HoldingTheSoundAsked::~HoldingTheSoundAsked() {
  if (!asked_) return;
  session_.askedSound_ = nullptr;
  session_.takeStateNamesLeft();  // of a chunk set while the save went on
}

PresetSession::AskedSave PresetSession::askedSave() {
  AskedSave asked;
  asked.sound = soundAsked();
  asked.standing = standing();
  asked.currentNames[0] = currentBankName_;
  asked.currentNames[1] = currentSubBankName_;
  asked.currentNames[2] = currentPresetName_;
  asked.pending[0] = newBankPending_;
  asked.pending[1] = newSubBankPending_;
  asked.pending[2] = newPresetPending_;
  return asked;
}

int32_t PresetSession::storeAsAsked(const AskedSave& asked, int32_t (PresetSession::*save)()) {
  // Where the session stands now: on the preset the program change loaded,
  // or the entry a chunk's names named.
  const Standing loaded = standing();
  standAsAsked(asked);
  askedSound_ = &asked.sound;
  storingAReplacedSound_ = true;
  const int32_t saved = (this->*save)();
  storingAReplacedSound_ = false;
  askedSound_ = nullptr;
  const SessionEntry stored = entry_;
  returnTo(loaded);
  takeStateNamesLeft();  // of a chunk set while it waited
  storePositionValues();
  composeProgramName();
  if (saved != 0) {
    warnUser(kSaveFailedTitle, kAskedSoundLostMessage);
    return saved;
  }
  // Back on the preset it stored into, with that preset's sound as a load
  // read it before (no chunk came since), the session holds what is on
  // disk now, so that no later save of the older sound undoes it.
  bool loadedBefore = false;
  {
    const RecordLock record = program_.lockRecord();
    loadedBefore = chunksAtLastLoad_ == chunksSet_.load(std::memory_order_acquire);
  }
  if (loadedBefore && entry_.identity.known() && entry_.identity == stored.identity) loadPresetText();
  warnUser(kSavedTitle,
           "A program change or a restored state replaced this sound while another program kept the preset "
           "library busy. The sound was saved as it was when you asked: " + namedAs(stored.names) + ".");
  return 0;
}

void PresetSession::standAsAsked(const AskedSave& asked) {
  BankLibrary* lib = library();
  entry_ = asked.standing.entry;
  copyName(savedBankName_, asked.standing.savedNames[0]);
  copyName(savedSubBankName_, asked.standing.savedNames[1]);
  copyName(savedPresetName_, asked.standing.savedNames[2]);
  copyName(currentBankName_, asked.currentNames[0]);
  copyName(currentSubBankName_, asked.currentNames[1]);
  copyName(currentPresetName_, asked.currentNames[2]);
  newBankPending_ = asked.pending[0];
  newSubBankPending_ = asked.pending[1];
  newPresetPending_ = asked.pending[2];
  // The load may have read the lists again: the preset is found where they
  // put it now (the save looks it up by what it is once more).
  const BankLibrary::Position at =
      entry_.identity.known() ? lib->entryInTheLists(entry_.identity) : BankLibrary::Position{};
  if (at.preset >= 0) {
    placeAt(at.bank, at.subBank, at.preset, asked.standing.inAll);
    return;
  }
  bankIndex_ = asked.standing.position.bank;
  subBankIndex_ = asked.standing.position.subBank;
  presetIndex_ = asked.standing.position.preset;
  refreshAndWrapPosition();
  if (!entry_.identity.known()) findPositionBySavedNames();
}

void PresetSession::copySoundToStore(ProgramRecord& sound, int32_t& freqEcout) {
  if (askedSound_ != nullptr) {
    sound = askedSound_->sound;
    freqEcout = askedSound_->freqEcout;
    return;
  }
  const RecordLock record = program_.lockRecord();
  sound = program_.record();
  freqEcout = program_.freqEcoutValue();
}

}  // namespace lumo::plugin
