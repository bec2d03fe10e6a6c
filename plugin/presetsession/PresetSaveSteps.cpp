// One save of the sound into the library, step by step: reach the entries
// it goes to (the session's own preset, found by what it is, followed where
// another program renamed or moved it and made again where it removed it;
// without one, the entries the saved names name, made where missing), make
// the new entries a "Save As" asked for, give the entries the current
// names, and write the sound into the preset's file. A step that fails
// removes what this save made, tells the user what stayed and puts the
// session back on its preset.

#include <cstring>
#include <string>
#include <vector>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "plugin/presetsession/UnknownEntryTexts.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/EqualNames.h"
#include "presets/LibraryLock.h"
#include "presets/PresetBank.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/TextPresetFile.h"

namespace lumo::plugin {

using lumo::presets::CCPFileIO;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

class PresetSession::SaveSteps {
 public:
  SaveSteps(PresetSession& session, BankLibrary& library);
  SaveSteps(const SaveSteps&) = delete;
  SaveSteps& operator=(const SaveSteps&) = delete;

  // Each step answers 0 to go on, else the code the save stops with.
  int32_t reachTheEntries();
  int32_t renameToTheCurrentNames();
  // The last step: 0, or 1 when the sound could not be stored.
  int32_t storeTheSound();
  // Removes what the save made, tells the user why it stopped and puts the
  // session back on its preset: 1.
  int32_t fail(int32_t code);

 private:
  int32_t reachOwnPreset();
  int32_t makeOwnPresetAgain(const BankLibrary::Position& gone);
  // A chunk's names that named nothing from a level down, or no one entry
  // there, when it was set: those levels are made, in the levels known.
  int32_t makeTheLevelsNamesDidNotName(const BankLibrary::Position& known);
  int32_t reachEntriesByNames();
  int32_t makeTheNewEntriesAsked();
  // The session takes these names for its preset (its real bank's name
  // stays "All" there).
  void takeNames(const std::string& bank, const std::string& subBank, const std::string& preset);
  void currentNamesBecomeSaved();
  void savedNamesBecomeCurrent();
  // The real entries in "All" are those of the preset's origin, looked up
  // afresh at every step, since renames re-sort the lists.
  const PresetRecord* origin() const;
  int32_t theBank() const;
  int32_t theSubBank() const;
  int32_t thePreset() const;
  // Renames the entry of one level at `index` to `name` and finds it again
  // under its new name: its rank among equal names stays (sorts are stable).
  template <class NameAt, class Rename, class Count>
  int32_t renameLevel(const char* kind, int32_t& index, const char* name, NameAt nameAt, Rename rename,
                      Count count);
  // The sound as it is now, written from a copy: the record is not held
  // during the write. The copy is kept as the sound the preset now holds.
  int32_t writeSound(CCPFileIO& file, const lumo::presets::PresetTextHeader& header,
                     const PresetRecord* attributes);
  void noteMade(std::vector<std::string> names);
  void removeMade();
  int32_t noteRename(const char* kind, const std::string& before, const char* after, int32_t result);
  juce::String failureMessage(int32_t code) const;

  PresetSession& session_;
  BankLibrary& lib_;
  bool inAll_;
  // A folder that cannot be made or named stops the save: nothing is
  // written, and the session returns to its preset (writing on would land
  // in another preset's folder).
  const Standing start_;
  // Names typed since the entries were loaded ask for renames. An entry
  // another program removed or renamed meanwhile is not renamed: the names
  // were typed for names that no longer hold, and making it again under its
  // old name would drop the new one and copy the sound.
  const bool renameAsked_;
  // A plain save writes into the session's own preset, found by what it is.
  const bool located_;
  // A rename with no edit of the session's own since it loaded or stored
  // the preset renames it and keeps the sound the preset's file holds:
  // another program may have saved a newer one there meanwhile, which this
  // session's copy must not replace. An edit followed by a rename stores
  // the edit.
  const bool keepsTheSoundOnDisk_;
  // The session's own preset, where it is (or was made again) now; after the
  // renames, the real entry the sound goes to.
  BankLibrary::Position own_;
  // What this save made (a bank, or a sub-bank or preset in an existing
  // bank, by name) goes again when the save fails.
  std::string madeBank_;
  std::vector<std::string> madeEntry_;  // bank and sub-bank, or bank, sub-bank and preset
  // Names this save changed before a later step failed: the user is told,
  // since the renames stay.
  std::vector<std::string> renames_;
  // What the user is told of a save that had to follow its preset.
  juce::String notice_;
  // An entry this save makes appears on disk whole, its preset file holding
  // the sound: a save cut short never leaves an empty preset behind.
  bool soundStored_ = false;
  // The sound this save wrote.
  ProgramRecord written_{};
  int32_t writtenFreqEcout_ = 0;
  const BankLibrary::PresetContent newPresetSound_ = [this](CCPFileIO& file,
                                                            const lumo::presets::PresetTextHeader& names) {
    const int32_t written = writeSound(file, names, nullptr);
    soundStored_ = written == 0;
    return written;
  };
};

int32_t PresetSession::savePresetText() {
  if (!lumo::presets::LibraryLock::heldByThisThread())
    return saveBehindProgramChanges(&PresetSession::savePresetText);
  const lumo::presets::LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  const HoldingTheSoundAsked asked(*this);
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) return 1;
  // No other process changes the tree from the first step of the save to
  // its file, and the save starts from the tree as they left it (the
  // position follows its names meanwhile): the lists on the way to the
  // position are those on disk.
  BankLibrary::Position here{bankIndex_, subBankIndex_, presetIndex_};
  const BankLibrary::ChangeScope change(*lib, &here);
  if (!change.held()) {
    newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
    warnUser(kSaveFailedTitle, saveRefusal(change));
    return 1;
  }
  takeStateNamesLeft();
  SaveSteps save(*this, *lib);
  if (const int32_t stopped = save.reachTheEntries()) return save.fail(stopped);
  if (const int32_t stopped = save.renameToTheCurrentNames()) return save.fail(stopped);
  return save.storeTheSound();
}

PresetSession::SaveSteps::SaveSteps(PresetSession& session, BankLibrary& library)
    : session_(session),
      lib_(library),
      inAll_(session.bankIndex_ == library.realBankCount() &&
             library.presetRecordAt(session.bankIndex_, session.subBankIndex_, session.presetIndex_) != nullptr),
      start_(session.standing()),
      renameAsked_(std::strcmp(session.currentBankName_, session.savedBankName_) != 0 ||
                   std::strcmp(session.currentSubBankName_, session.savedSubBankName_) != 0 ||
                   std::strcmp(session.currentPresetName_, session.savedPresetName_) != 0),
      located_(session.newBankPending_ == 0 && session.newSubBankPending_ == 0 && session.newPresetPending_ == 0 &&
               (session.entry_.identity.known() || session.entry_.fromNamesAlone())),
      keepsTheSoundOnDisk_(located_ && renameAsked_ && !session.soundEditedSinceOnDisk()) {}

// ---- reaching the entries ----

int32_t PresetSession::SaveSteps::reachTheEntries() {
  if (located_) return reachOwnPreset();
  if (session_.newBankPending_ == 0)
    if (const int32_t stopped = reachEntriesByNames()) return stopped;
  return makeTheNewEntriesAsked();
}

int32_t PresetSession::SaveSteps::reachOwnPreset() {
  const BankLibrary::Position at = lib_.findEntry(session_.entry_.identity);
  if (at.preset < 0) return makeOwnPresetAgain(at);
  own_ = at;
  const std::string* was = session_.entry_.names;
  const std::string now[3] = {lib_.getBankName(own_.bank), lib_.getSubBankName(own_.bank, own_.subBank),
                              lib_.getPresetName(own_.bank, own_.subBank, own_.preset)};
  if (now[0] != was[0] || now[1] != was[1] || now[2] != was[2]) {
    if (renameAsked_) return BankLibrary::kNoSuchEntry;
    takeNames(now[0], now[1], now[2]);
    notice_ = followedTo(now);
  }
  currentNamesBecomeSaved();
  return 0;
}

int32_t PresetSession::SaveSteps::makeOwnPresetAgain(const BankLibrary::Position& gone) {
  const SessionEntry& entry = session_.entry_;
  const int present = gone.bank < 0 ? 0 : gone.subBank < 0 ? 1 : 2;
  if (entry.fromNamesAlone() && present == entry.levelsKnown()) return makeTheLevelsNamesDidNotName(gone);
  if (renameAsked_) return BankLibrary::kNoSuchEntry;
  // What is gone is made again under the names it bore, made unique.
  std::string names[3] = {session_.entry_.names[0], session_.entry_.names[1], session_.entry_.names[2]};
  juce::String what;
  int32_t result = 0;
  if (gone.bank < 0) {
    if ((result = lib_.createBank(names[0], names[1], names[2], newPresetSound_)) != 0) return result;
    madeBank_ = names[0];
    own_ = {lib_.findBank(names[0]), 0, 0};
    what = "this preset's bank meanwhile. The sound was saved in a new bank";
  } else if (gone.subBank < 0) {
    if ((result = lib_.createSubBank(names[1], names[2], gone.bank, newPresetSound_)) != 0) return result;
    own_ = {gone.bank, lib_.bankAt(gone.bank)->findSubBank(names[1]), 0};
    noteMade({lib_.getBankName(own_.bank), names[1]});
    what = "this preset's sub-bank meanwhile. The sound was saved in a new sub-bank";
  } else {
    if ((result = lib_.createPreset(names[2], gone.bank, gone.subBank, newPresetSound_)) != 0) return result;
    own_ = {gone.bank, gone.subBank, lib_.bankAt(gone.bank)->subBankAt(gone.subBank)->findPreset(names[2])};
    noteMade({lib_.getBankName(own_.bank), lib_.getSubBankName(own_.bank, own_.subBank), names[2]});
    what = "this preset meanwhile. The sound was saved as a new preset";
  }
  names[0] = lib_.getBankName(own_.bank);
  names[1] = lib_.getSubBankName(own_.bank, own_.subBank);
  takeNames(names[0], names[1], names[2]);
  notice_ = "Another program has removed " + what + ": " + namedAs(names) + ".";
  currentNamesBecomeSaved();
  return 0;
}

int32_t PresetSession::SaveSteps::makeTheLevelsNamesDidNotName(const BankLibrary::Position& known) {
  PresetSession& s = session_;
  const SessionEntry& entry = s.entry_;
  const int levelsKnown = entry.levelsKnown();
  // The names typed, else the chunk's. A level known that another program
  // renamed meanwhile keeps its new name, unless the user typed another
  // ("All" shows no bank of its own: its name is none of the bank's).
  std::string names[3] = {s.currentBankName_, s.currentSubBankName_, s.currentPresetName_};
  const std::string found[2] = {known.bank >= 0 ? lib_.getBankName(known.bank) : std::string(),
                                known.subBank >= 0 ? lib_.getSubBankName(known.bank, known.subBank) : std::string()};
  bool renamedMeanwhile = false;
  for (int level = inAll_ ? 1 : 0; level < levelsKnown; ++level) {
    if (found[level] == entry.names[level]) continue;
    if (names[level] != entry.names[level]) return BankLibrary::kNoSuchEntry;
    names[level] = found[level];
    renamedMeanwhile = true;
  }
  // A bank made for a preset "All" showed gets a name of its own.
  const bool bankForAll = levelsKnown == 0 && names[0] == lumo::presets::kGatheringBankName;
  if (bankForAll) names[0].clear();
  const std::string askedFor[3] = {names[0], names[1], names[2]};
  int32_t result = 0;
  if (levelsKnown == 0) {
    if ((result = lib_.createBank(names[0], names[1], names[2], newPresetSound_)) != 0) return result;
    madeBank_ = names[0];
    own_ = {lib_.findBank(names[0]), 0, 0};
  } else if (levelsKnown == 1) {
    if ((result = lib_.createSubBank(names[1], names[2], known.bank, newPresetSound_)) != 0) return result;
    own_ = {known.bank, lib_.bankAt(known.bank)->findSubBank(names[1]), 0};
    noteMade({lib_.getBankName(own_.bank), names[1]});
  } else {
    if ((result = lib_.createPreset(names[2], known.bank, known.subBank, newPresetSound_)) != 0) return result;
    own_ = {known.bank, known.subBank, lib_.bankAt(known.bank)->subBankAt(known.subBank)->findPreset(names[2])};
    noteMade({lib_.getBankName(own_.bank), lib_.getSubBankName(own_.bank, own_.subBank), names[2]});
  }
  // The levels made bear their final names; the levels known keep those
  // typed for them, which the renames give them next.
  const std::string made[3] = {lib_.getBankName(own_.bank), lib_.getSubBankName(own_.bank, own_.subBank),
                               lib_.getPresetName(own_.bank, own_.subBank, own_.preset)};
  for (int level = levelsKnown; level < 3; ++level) names[level] = made[level];
  if (!inAll_) copyName(s.currentBankName_, names[0]);
  copyName(s.currentSubBankName_, names[1]);
  copyName(s.currentPresetName_, names[2]);
  currentNamesBecomeSaved();
  // Said unless the entries made bear the names the chunk (or the user)
  // gave them, where those named nothing when the chunk was set.
  const bool uncertain = entry.beyondKnown == SessionEntry::Beyond::Uncertain;
  bool told = uncertain || renamedMeanwhile || bankForAll;
  for (int level = levelsKnown; level < 3; ++level)
    told = told || (!askedFor[level].empty() && made[level] != askedFor[level]);
  if (told)
    notice_ = unknownSinceRestored(EntryLevel::Preset, uncertain) + " The sound was saved " +
              (levelsKnown == 0   ? "in a new bank"
               : levelsKnown == 1 ? "in a new sub-bank"
                                  : "as a new preset") +
              ": " + namedAs(made) + ".";
  return 0;
}

int32_t PresetSession::SaveSteps::reachEntriesByNames() {
  PresetSession& s = session_;
  int32_t result = 0;
  s.bankIndex_ = -1;
  s.selectBankByName(s.savedBankName_);
  if (s.bankIndex_ == -1) {
    if (renameAsked_) return BankLibrary::kNoSuchEntry;
    std::string b = s.savedBankName_, sub = s.savedSubBankName_, p = s.savedPresetName_;
    if ((result = lib_.createBank(b, sub, p, newPresetSound_)) != 0) return result;
    madeBank_ = b;
    copyName(s.savedBankName_, b);
    copyName(s.savedSubBankName_, sub);
    copyName(s.savedPresetName_, p);
    s.selectBankByName(s.savedBankName_);
    savedNamesBecomeCurrent();
  }
  if (s.newSubBankPending_ != 0) return 0;
  s.subBankIndex_ = -1;
  s.selectSubBankByName(s.savedSubBankName_);
  if (s.subBankIndex_ == -1) {
    if (renameAsked_) return BankLibrary::kNoSuchEntry;
    std::string sub = s.savedSubBankName_, p = s.savedPresetName_;
    if ((result = lib_.createSubBank(sub, p, theBank(), newPresetSound_)) != 0) return result;
    noteMade({lib_.getBankName(theBank()), sub});
    copyName(s.savedSubBankName_, sub);
    copyName(s.savedPresetName_, p);
    s.selectSubBankByName(s.savedSubBankName_);
    savedNamesBecomeCurrent();
  }
  if (s.newPresetPending_ != 0) return 0;
  s.presetIndex_ = -1;
  s.selectPresetByName(s.savedPresetName_);
  if (s.presetIndex_ == -1) {
    if (renameAsked_) return BankLibrary::kNoSuchEntry;
    std::string p = s.savedPresetName_;
    if ((result = lib_.createPreset(p, theBank(), theSubBank(), newPresetSound_)) != 0) return result;
    noteMade({lib_.getBankName(theBank()), lib_.getSubBankName(theBank(), theSubBank()), p});
    copyName(s.savedPresetName_, p);
    s.selectPresetByName(s.savedPresetName_);
    savedNamesBecomeCurrent();
  }
  currentNamesBecomeSaved();
  return 0;
}

int32_t PresetSession::SaveSteps::makeTheNewEntriesAsked() {
  PresetSession& s = session_;
  int32_t result = 0;
  if (s.newBankPending_ != 0) {
    s.newBankPending_ = 0;
    std::string b, sub, p;
    if ((result = lib_.createBank(b, sub, p, newPresetSound_)) != 0) return result;
    madeBank_ = b;
    copyName(s.currentBankName_, b);
    copyName(s.currentSubBankName_, sub);
    copyName(s.currentPresetName_, p);
    currentNamesBecomeSaved();
    inAll_ = false;
    s.findPositionBySavedNames();
  }
  if (s.newSubBankPending_ != 0) {
    s.newSubBankPending_ = 0;
    std::string sub, p;
    if ((result = lib_.createSubBank(sub, p, theBank(), newPresetSound_)) != 0) return result;
    noteMade({lib_.getBankName(theBank()), sub});
    copyName(s.currentSubBankName_, sub);
    copyName(s.currentPresetName_, p);
    copyName(s.savedSubBankName_, sub);
    copyName(s.savedPresetName_, p);
    s.selectSubBankByName(s.savedSubBankName_);
    s.selectPresetByName(s.savedPresetName_);
  }
  if (s.newPresetPending_ != 0) {
    s.newPresetPending_ = 0;
    std::string p;
    if ((result = lib_.createPreset(p, theBank(), theSubBank(), newPresetSound_)) != 0) return result;
    noteMade({lib_.getBankName(theBank()), lib_.getSubBankName(theBank(), theSubBank()), p});
    copyName(s.currentPresetName_, p);
    copyName(s.savedPresetName_, p);
    s.selectPresetByName(s.savedPresetName_);
  }
  return 0;
}

// ---- renaming ----

template <class NameAt, class Rename, class Count>
int32_t PresetSession::SaveSteps::renameLevel(const char* kind, int32_t& index, const char* name, NameAt nameAt,
                                              Rename rename, Count count) {
  const std::string before = nameAt(index);
  const int32_t rank = before == name ? lumo::presets::rankAmongEqualNames(index, nameAt) : 0;
  if (const int32_t result = noteRename(kind, before, name, rename(index))) return result;
  index = lumo::presets::findByName(count(), nameAt, name, rank);
  return 0;
}

int32_t PresetSession::SaveSteps::renameToTheCurrentNames() {
  // The real entries this save renames and writes, held by their numbers:
  // each rename tells the listeners, and the instance's position is then
  // found again by the new names, which another entry may bear until the
  // library refuses the rename.
  PresetSession& s = session_;
  int32_t b = located_ ? own_.bank : theBank(), sub = located_ ? own_.subBank : theSubBank(),
          i = located_ ? own_.preset : thePreset();
  if (!inAll_) {
    const int32_t result = renameLevel(
        "bank", b, s.savedBankName_, [&](int32_t k) { return lib_.getBankName(k); },
        [&](int32_t k) { return lib_.renameBank(s.savedBankName_, k); }, [&] { return lib_.realBankCount(); });
    if (result != 0) return result;
    std::memcpy(s.currentBankName_, s.savedBankName_, sizeof s.currentBankName_);
  }
  int32_t result = renameLevel(
      "sub-bank", sub, s.savedSubBankName_, [&](int32_t k) { return lib_.getSubBankName(b, k); },
      [&](int32_t k) { return lib_.renameSubBank(s.savedSubBankName_, b, k); },
      [&] { return lib_.getSubBankCount(b); });
  if (result != 0) return result;
  std::memcpy(s.currentSubBankName_, s.savedSubBankName_, sizeof s.currentSubBankName_);
  result = renameLevel(
      "preset", i, s.savedPresetName_, [&](int32_t k) { return lib_.getPresetName(b, sub, k); },
      [&](int32_t k) { return lib_.renamePreset(s.savedPresetName_, b, sub, k); },
      [&] { return lib_.getPresetCount(b, sub); });
  if (result != 0) return result;
  std::memcpy(s.currentPresetName_, s.savedPresetName_, sizeof s.currentPresetName_);
  if (lib_.presetRecordAt(b, sub, i) == nullptr) return BankLibrary::kNoSuchEntry;
  own_ = {b, sub, i};
  s.placeAt(b, sub, i, inAll_);
  s.takeEntryAt(b, sub, i);
  return 0;
}

// ---- storing ----

int32_t PresetSession::SaveSteps::storeTheSound() {
  PresetSession& s = session_;
  // The file of an entry that was there before; a file that cannot be
  // opened (read-only) or stored leaves the previous one in place.
  int32_t storeFailure = 1;
  if (keepsTheSoundOnDisk_) {
    soundStored_ = true;
  } else if (!soundStored_) {
    if (auto file = lib_.openPresetFileForWrite(own_.bank, own_.subBank, own_.preset, &storeFailure)) {
      lumo::presets::PresetTextHeader header;
      header.bankName = inAll_ ? lib_.getBankName(own_.bank) : std::string(s.currentBankName_);
      header.subBankName = s.currentSubBankName_;
      header.presetName = s.currentPresetName_;
      const int32_t written = writeSound(*file, header, lib_.presetRecordAt(own_.bank, own_.subBank, own_.preset));
      const int32_t closed = file->close();
      soundStored_ = written == 0 && closed == 0;
      storeFailure = written != 0 ? written : closed;
    }
  }
  if (!soundStored_ && (!madeBank_.empty() || !madeEntry_.empty())) return fail(storeFailure);
  // The preset now holds the sound written (a save that gave way leaves the
  // session on another preset, whose sound stays the one it loaded).
  if (soundStored_ && !keepsTheSoundOnDisk_ && !s.storingAReplacedSound_) s.noteSoundOnDisk(written_, writtenFreqEcout_);

  s.storePositionValues();
  s.composeProgramName();
  lib_.rebuildAllBank();
  if (!soundStored_) warnUser(kSaveFailedTitle, failureMessage(storeFailure));
  else if (notice_.isNotEmpty()) warnUser(kSavedTitle, notice_);
  return soundStored_ ? 0 : 1;
}

int32_t PresetSession::SaveSteps::writeSound(CCPFileIO& file, const lumo::presets::PresetTextHeader& header,
                                             const PresetRecord* attributes) {
  LiveProgram& program = session_.program_;
  session_.copySoundToStore(written_, writtenFreqEcout_);
  return lumo::presets::writePresetText(file, program.parameterTable(), written_, writtenFreqEcout_, header,
                                        attributes);
}

// ---- failing ----

int32_t PresetSession::SaveSteps::fail(int32_t code) {
  removeMade();
  warnUser(code == BankLibrary::kNameTaken ? kRenameRefusedTitle : kSaveFailedTitle, failureMessage(code));
  session_.newBankPending_ = session_.newSubBankPending_ = session_.newPresetPending_ = 0;
  session_.returnTo(start_);
  return 1;
}

juce::String PresetSession::SaveSteps::failureMessage(int32_t code) const {
  // A name taken meanwhile gets the answer a taken name always gets.
  if (code == BankLibrary::kNameTaken && renames_.empty()) return juce::String(kNameTakenMessage);
  juce::String text = code == BankLibrary::kNameTaken     ? juce::String(kNameTakenMessage)
                      : isLibraryLockFailure(code)        ? libraryLockMessage(code)
                      : code == BankLibrary::kNoSuchEntry ? juce::String(kEntryGoneMessage)
                      : code == lumo::presets::fileio::kNoSpace
                          ? juce::String("The preset could not be saved: ") + kDiskFullReason
                          : juce::String(kSaveFailedMessage);
  if (renames_.empty()) return text + " Nothing was replaced.";
  text << " The sound was not stored, but ";
  for (std::size_t k = 0; k < renames_.size(); ++k) text << (k == 0 ? "" : " and ") << renames_[k];
  return text + ".";
}

void PresetSession::SaveSteps::noteMade(std::vector<std::string> names) {
  if (madeBank_.empty() && madeEntry_.empty()) madeEntry_ = std::move(names);
}

void PresetSession::SaveSteps::removeMade() {
  if (!madeBank_.empty()) {
    (void)lib_.deleteBank(lib_.findBank(madeBank_));
    return;
  }
  if (madeEntry_.empty()) return;
  const int32_t b = lib_.findBank(madeEntry_[0]);
  const lumo::presets::PresetBank* bank = lib_.bankAt(b);
  const int32_t s = bank != nullptr ? bank->findSubBank(madeEntry_[1]) : -1;
  if (s < 0) return;
  if (madeEntry_.size() == 2) {
    (void)lib_.deleteSubBank(b, s);
    return;
  }
  const int32_t i = bank->subBankAt(s)->findPreset(madeEntry_[2]);
  if (i >= 0) (void)lib_.deletePreset(b, s, i);
}

int32_t PresetSession::SaveSteps::noteRename(const char* kind, const std::string& before, const char* after,
                                             int32_t result) {
  if (result == 0 && before != after)
    renames_.push_back(std::string("the ") + kind + " \"" + before + "\" is now named \"" + after + "\"");
  return result;
}

// ---- names and the origin in "All" ----

void PresetSession::SaveSteps::takeNames(const std::string& bank, const std::string& subBank,
                                         const std::string& preset) {
  if (!inAll_) copyName(session_.savedBankName_, bank);
  copyName(session_.savedSubBankName_, subBank);
  copyName(session_.savedPresetName_, preset);
  savedNamesBecomeCurrent();
}

void PresetSession::SaveSteps::currentNamesBecomeSaved() {
  PresetSession& s = session_;
  std::memcpy(s.savedBankName_, s.currentBankName_, sizeof s.savedBankName_);
  std::memcpy(s.savedSubBankName_, s.currentSubBankName_, sizeof s.savedSubBankName_);
  std::memcpy(s.savedPresetName_, s.currentPresetName_, sizeof s.savedPresetName_);
}

void PresetSession::SaveSteps::savedNamesBecomeCurrent() {
  PresetSession& s = session_;
  std::memcpy(s.currentBankName_, s.savedBankName_, sizeof s.currentBankName_);
  std::memcpy(s.currentSubBankName_, s.savedSubBankName_, sizeof s.currentSubBankName_);
  std::memcpy(s.currentPresetName_, s.savedPresetName_, sizeof s.currentPresetName_);
}

const PresetRecord* PresetSession::SaveSteps::origin() const {
  return inAll_ ? lib_.presetRecordAt(session_.bankIndex_, session_.subBankIndex_, session_.presetIndex_) : nullptr;
}
int32_t PresetSession::SaveSteps::theBank() const { return origin() ? origin()->originBank : session_.bankIndex_.load(); }
int32_t PresetSession::SaveSteps::theSubBank() const {
  return origin() ? origin()->originSubBank : session_.subBankIndex_.load();
}
int32_t PresetSession::SaveSteps::thePreset() const {
  return origin() ? origin()->originPreset : session_.presetIndex_.load();
}

}  // namespace lumo::plugin
