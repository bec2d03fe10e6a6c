// Saving the sound into the library: into the preset the session stands on
// (found by what it is, wherever another program has put it; made again when
// it removed it), renaming the entries to the current names, over a chosen
// preset, or as a new bank, sub-bank or preset. What a failed save made is
// removed again, the user is told what stayed, and the session stays on its
// preset.

#include <cstring>
#include <string>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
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
using lumo::presets::findByName;
using lumo::presets::rankAmongEqualNames;
using lumo::presets::LibraryLock;
using lumo::presets::PresetBank;
using lumo::presets::PresetRecord;
using namespace lumo::plugin::session;

namespace {

// The names a sound was saved under, as the user is told them.
juce::String namedAs(const std::string& bank, const std::string& subBank, const std::string& preset) {
  return "bank \"" + juce::String::fromUTF8(bank.c_str()) + "\", sub-bank \"" + juce::String::fromUTF8(subBank.c_str()) +
         "\", preset \"" + juce::String::fromUTF8(preset.c_str()) + "\"";
}

// Marks a save under way while it lives: the session's listeners then leave
// the position and names to the save. Under the library lock.
class SaveUnderWay {
 public:
  explicit SaveUnderWay(int& depth) : depth_(depth) { ++depth_; }
  ~SaveUnderWay() { --depth_; }
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;

 private:
  int& depth_;
};

}  // namespace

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

int32_t PresetSession::savePresetText() {
  if (!LibraryLock::heldByThisThread()) return saveBehindProgramChanges(&PresetSession::savePresetText);
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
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
    copySoundToStore(sound, freqEcout);
    return lumo::presets::writePresetText(file, program_.parameterTable(), sound, freqEcout, header, attributes);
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
  // written, and the session returns to its preset (writing on would land in
  // another preset's folder).
  const Standing start = standing();
  // Names typed since the entries were loaded ask for renames. An entry
  // another program removed or renamed meanwhile is not renamed: the names
  // were typed for names that no longer hold, and making it again under its
  // old name would drop the new one and copy the sound.
  const bool renameAsked = std::strcmp(currentBankName_, savedBankName_) != 0 ||
                           std::strcmp(currentSubBankName_, savedSubBankName_) != 0 ||
                           std::strcmp(currentPresetName_, savedPresetName_) != 0;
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
    // A name taken meanwhile gets the answer a taken name always gets.
    if (code == BankLibrary::kNameTaken && renames.empty()) return juce::String(kNameTakenMessage);
    juce::String text = code == BankLibrary::kNameTaken     ? juce::String(kNameTakenMessage)
                        : isLibraryLockFailure(code)        ? libraryLockMessage(code)
                        : code == BankLibrary::kNoSuchEntry ? juce::String(kEntryGoneMessage)
                        : code == lumo::presets::fileio::kNoSpace
                            ? juce::String("The preset could not be saved: ") + kDiskFullReason
                            : juce::String(kSaveFailedMessage);
    if (renames.empty()) return text + " Nothing was replaced.";
    text << " The sound was not stored, but ";
    for (std::size_t k = 0; k < renames.size(); ++k) text << (k == 0 ? "" : " and ") << renames[k];
    return text + ".";
  };
  auto fail = [&](int32_t code = 1) {
    removeMade();
    warnUser(code == BankLibrary::kNameTaken ? kRenameRefusedTitle : kSaveFailedTitle, failureMessage(code));
    newBankPending_ = newSubBankPending_ = newPresetPending_ = 0;
    returnTo(start);
    return 1;
  };

  int32_t result = 0;
  // The session's own preset, where it is (or was made again) now.
  BankLibrary::Position own;
  // What the user is told of a save that had to follow its preset.
  juce::String notice;
  // A plain save writes into the session's own preset, found by what it is.
  const bool plainSave = newBankPending_ == 0 && newSubBankPending_ == 0 && newPresetPending_ == 0;
  const bool located = plainSave && entry_.identity.known();
  if (located) {
    const BankLibrary::Position at = lib->findEntry(entry_.identity);
    const std::string* was = entry_.names;
    auto takeNames = [&](const std::string& bank, const std::string& subBank, const std::string& preset) {
      if (!inAll) copyName(savedBankName_, bank);
      copyName(savedSubBankName_, subBank);
      copyName(savedPresetName_, preset);
      copyToCurrent();
    };
    if (at.preset >= 0) {
      own = at;
      const std::string now[3] = {lib->getBankName(own.bank), lib->getSubBankName(own.bank, own.subBank),
                                  lib->getPresetName(own.bank, own.subBank, own.preset)};
      if (now[0] != was[0] || now[1] != was[1] || now[2] != was[2]) {
        if (renameAsked) return fail(BankLibrary::kNoSuchEntry);
        takeNames(now[0], now[1], now[2]);
        notice = "Another program has renamed this entry meanwhile. The sound was saved into it under its new "
                 "names: " + namedAs(now[0], now[1], now[2]) + ".";
      }
    } else {
      if (renameAsked) return fail(BankLibrary::kNoSuchEntry);
      // What is gone is made again under the names it bore, made unique.
      std::string names[3] = {was[0], was[1], was[2]};
      juce::String what;
      if (at.bank < 0) {
        if ((result = lib->createBank(names[0], names[1], names[2], newPresetSound)) != 0) return fail(result);
        madeBank = names[0];
        own = {lib->findBank(names[0]), 0, 0};
        what = "this preset's bank meanwhile. The sound was saved in a new bank";
      } else if (at.subBank < 0) {
        if ((result = lib->createSubBank(names[1], names[2], at.bank, newPresetSound)) != 0) return fail(result);
        own = {at.bank, lib->bankAt(at.bank)->findSubBank(names[1]), 0};
        noteMade({lib->getBankName(own.bank), names[1]});
        what = "this preset's sub-bank meanwhile. The sound was saved in a new sub-bank";
      } else {
        if ((result = lib->createPreset(names[2], at.bank, at.subBank, newPresetSound)) != 0) return fail(result);
        own = {at.bank, at.subBank, lib->bankAt(at.bank)->subBankAt(at.subBank)->findPreset(names[2])};
        noteMade({lib->getBankName(own.bank), lib->getSubBankName(own.bank, own.subBank), names[2]});
        what = "this preset meanwhile. The sound was saved as a new preset";
      }
      names[0] = lib->getBankName(own.bank);
      names[1] = lib->getSubBankName(own.bank, own.subBank);
      takeNames(names[0], names[1], names[2]);
      notice = "Another program has removed " + what + ": " + namedAs(names[0], names[1], names[2]) + ".";
    }
    copyToSaved();
  }
  if (!located && newBankPending_ == 0) {
    bankIndex_ = -1;
    selectBankByName(savedBankName_);
    if (bankIndex_ == -1) {
      if (renameAsked) return fail(BankLibrary::kNoSuchEntry);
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
        if (renameAsked) return fail(BankLibrary::kNoSuchEntry);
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
          if (renameAsked) return fail(BankLibrary::kNoSuchEntry);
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

  // The real entries this save renames and writes, held by their numbers:
  // each rename tells the listeners, and the instance's position is then
  // found again by the new names, which another entry may bear until the
  // library refuses the rename. After a rename the entry is found under its
  // new name (its rank among equal names stays: sorts are stable).
  int32_t b = located ? own.bank : theBank(), s = located ? own.subBank : theSubBank(),
          i = located ? own.preset : thePreset();
  if (!inAll) {
    auto bankName = [&](int32_t k) { return lib->getBankName(k); };
    const std::string before = lib->getBankName(b);
    const int32_t rank = before == savedBankName_ ? rankAmongEqualNames(b, bankName) : 0;
    if ((result = noteRename("bank", before, savedBankName_, lib->renameBank(savedBankName_, b))) != 0)
      return fail(result);
    std::memcpy(currentBankName_, savedBankName_, sizeof currentBankName_);
    b = findByName(lib->realBankCount(), bankName, savedBankName_, rank);
  }
  auto subBankName = [&](int32_t k) { return lib->getSubBankName(b, k); };
  const std::string subBankBefore = lib->getSubBankName(b, s);
  const int32_t subBankRank = subBankBefore == savedSubBankName_ ? rankAmongEqualNames(s, subBankName) : 0;
  if ((result = noteRename("sub-bank", subBankBefore, savedSubBankName_,
                           lib->renameSubBank(savedSubBankName_, b, s))) != 0)
    return fail(result);
  std::memcpy(currentSubBankName_, savedSubBankName_, sizeof currentSubBankName_);
  s = findByName(lib->getSubBankCount(b), subBankName, savedSubBankName_, subBankRank);
  auto presetName = [&](int32_t k) { return lib->getPresetName(b, s, k); };
  const std::string presetBefore = lib->getPresetName(b, s, i);
  const int32_t presetRank = presetBefore == savedPresetName_ ? rankAmongEqualNames(i, presetName) : 0;
  if ((result = noteRename("preset", presetBefore, savedPresetName_,
                           lib->renamePreset(savedPresetName_, b, s, i))) != 0)
    return fail(result);
  std::memcpy(currentPresetName_, savedPresetName_, sizeof currentPresetName_);
  i = findByName(lib->getPresetCount(b, s), presetName, savedPresetName_, presetRank);
  if (lib->presetRecordAt(b, s, i) == nullptr) return fail(BankLibrary::kNoSuchEntry);
  placeAt(b, s, i, inAll);
  takeEntryAt(b, s, i);

  // The file of an entry that was there before; a file that cannot be
  // opened (read-only) or stored leaves the previous one in place.
  int32_t storeFailure = 1;
  if (!soundStored) {
    if (auto file = lib->openPresetFileForWrite(b, s, i, &storeFailure)) {
      lumo::presets::PresetTextHeader header;
      header.bankName = inAll ? lib->getBankName(b) : std::string(currentBankName_);
      header.subBankName = currentSubBankName_;
      header.presetName = currentPresetName_;
      const int32_t written = writeSound(*file, header, lib->presetRecordAt(b, s, i));
      const int32_t closed = file->close();
      soundStored = written == 0 && closed == 0;
      storeFailure = written != 0 ? written : closed;
    }
  }
  if (!soundStored && (!madeBank.empty() || !madeEntry.empty())) return fail(storeFailure);

  storePositionValues();
  composeProgramName();
  lib->rebuildAllBank();
  if (!soundStored) warnUser(kSaveFailedTitle, failureMessage(storeFailure));
  else if (notice.isNotEmpty()) warnUser(kSavedTitle, notice);
  return soundStored ? 0 : 1;
}

int32_t PresetSession::savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  BankLibrary* lib = library();
  if (lib == nullptr || !program_.hasRecord()) return 1;
  // The slot is the one the caller saw, wherever another process has moved it since.
  BankLibrary::Position at{bank, subBank, preset};
  const BankLibrary::ChangeScope change(*lib, &at);
  if (!change.held()) {
    warnUser(kSaveFailedTitle, saveRefusal(change) + " Nothing was replaced.");
    return 1;
  }
  // Only a preset that exists in a user bank is overwritten (never a factory
  // preset, nor one seen through "All").
  if (at.bank < 0 || at.bank >= lib->realBankCount() || !lib->isUserBank(at.bank)) return 1;
  if (at.subBank < 0 || at.subBank >= lib->getSubBankCount(at.bank)) return 1;
  if (at.preset < 0 || at.preset >= lib->getPresetCount(at.bank, at.subBank)) return 1;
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

int32_t PresetSession::saveAsNewSubBank(int32_t bank) {
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  if (!library()) return 1;
  BankLibrary::Position at{bank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held() || at.bank < 0) {
    const juce::String why = change.held() ? juce::String(kEntryGoneMessage) : saveRefusal(change);
    warnUser(kSaveFailedTitle, why + " Nothing was replaced.");
    return 1;
  }
  const Standing before = standing();
  newSubBankPending_ = 1;
  bankIndex_ = at.bank;
  bankCountCache_ = library()->bankCount();
  copyName(savedBankName_, library()->getBankName(at.bank));
  copyName(currentBankName_, library()->getBankName(at.bank));
  const int32_t saved = savePresetText();
  if (saved != 0) returnTo(before);
  storePositionValue(SUB_BANK_POSITION);
  return saved;
}

int32_t PresetSession::saveAsNewPreset(int32_t bank, int32_t subBank) {
  const LibraryLock libraryLock;
  const SaveUnderWay saving(savesUnderWay_);
  if (!library()) return 1;
  BankLibrary::Position at{bank, subBank};
  const BankLibrary::ChangeScope change(*library(), &at);
  if (!change.held() || at.subBank < 0) {
    const juce::String why = change.held() ? juce::String(kEntryGoneMessage) : saveRefusal(change);
    warnUser(kSaveFailedTitle, why + " Nothing was replaced.");
    return 1;
  }
  const Standing before = standing();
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
  if (saved != 0) returnTo(before);
  storePositionValues();
  return saved;
}

}  // namespace lumo::plugin
