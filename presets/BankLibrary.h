#pragma once
// The one preset library of the process, shared by every plug-in instance:
// the ordered banks with their sub-banks and presets, mirrored one to one by
// the folder tree save\P<b>\B<s>\I<i>, plus the synthetic last bank "All"
// that gathers every preset by sub-bank name. Every change keeps folder
// numbers equal to list positions, keeps the lists in order, rebuilds "All"
// and tells the listeners.
//
// Several processes may share the data folder. Each library holds a running
// marker with its instance number, tells the others of every change of the
// tree through "modified<n>" markers (before the change touches the tree and
// after it) and picks their changes up when asked to synchronise; the name
// snapshot "ambt.dat" with "session.dat" lets a start skip the walk of the
// tree (BankLibrarySession.cpp). What a process killed in the middle of a
// change left (folders parked or behind a gap) is put back by the first
// process that finds it while it holds the data folder's lock file.
//
// Every operation takes the process-wide library lock (LibraryLock.h).
// Pointers it answers (banks, records) are valid only while the caller holds
// that lock: a synchronisation replaces every list. Every change of the tree
// also holds the data folder's lock file for its whole course (ChangeScope),
// so processes change the tree one at a time, each starting from the tree
// as the others left it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/CrossProcessLock.h"
#include "presets/EntryIdentity.h"
#include "presets/LibraryLock.h"
#include "presets/LibrarySnapshot.h"
#include "presets/PresetBank.h"
#include "presets/PresetTreeListener.h"
#include "presets/RunningInstances.h"
#include "presets/TextPresetFile.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
struct LibraryTreeWalk;
class PresetRecord;
class PresetSubBank;
}  // namespace lumo::presets
using lumo::presets::PresetFileSettings;

class BankLibrary {
 public:
  using PresetBank = lumo::presets::PresetBank;
  using LibraryStamp = lumo::presets::LibraryStamp;

  // Takes an instance number and fills the lists: from the snapshot when
  // the last process left it with a session marker and the tree still fits
  // it, otherwise from the tree, which is repaired first when no other
  // process uses the library (beside others, only what a killed change left
  // is put back). When another process keeps the library's lock
  // file beyond a brief wait, the lists come from the tree as it is and the
  // rest waits for the first synchronisation that has the lock.
  explicit BankLibrary(PresetFileSettings* settings);
  // Writes the snapshot from the tree, and "session.dat" when this is the
  // last running process and the tree is sound, then gives the instance
  // number back; while another process keeps the lock file beyond a brief
  // wait, neither is written.
  ~BankLibrary();
  BankLibrary(const BankLibrary&) = delete;
  BankLibrary& operator=(const BankLibrary&) = delete;

  // ---- Listeners ----
  void addListener(PresetTreeListener* listener);
  void removeListener(PresetTreeListener* listener);
  // Drops every listener and releases the banks (the last instance is leaving).
  void forgetAll();
  void notifyBanksChanged();
  void notifySubBanksChanged();
  void notifyPresetsChanged();

  // ---- Queries (the "All" bank is index realBankCount()) ----
  int32_t realBankCount() const;
  int32_t bankCount() const;
  PresetBank* bankAt(int32_t bank) const;
  std::string getBankName(int32_t bank) const;
  int32_t getSubBankCount(int32_t bank) const;
  int32_t getPresetCount(int32_t bank, int32_t subBank) const;
  std::string getSubBankName(int32_t bank, int32_t subBank) const;
  std::string getPresetName(int32_t bank, int32_t subBank, int32_t preset) const;
  bool isUserBank(int32_t bank) const;
  int32_t findBank(const std::string& name) const;
  std::string bankFolderPath(int32_t bank) const;
  // The record at a position ("All" included), or null.
  lumo::presets::PresetRecord* presetRecordAt(int32_t bank, int32_t subBank, int32_t preset) const;
  size_t listenerCount() const;

  // ---- Changes among processes ----
  // An entry's place in the lists; -1 for the levels it does not name.
  struct Position {
    int32_t bank = -1;
    int32_t subBank = -1;
    int32_t preset = -1;
  };
  // Holds the library lock and the data folder's lock file while it lives,
  // so that no other process changes the tree meanwhile, and starts from the
  // tree as it is: when another process changed it since the lists were
  // read (it said so, or the names on disk of the levels on the way to the
  // position handed in differ from the lists: the banks, the bank's
  // sub-banks, the sub-bank's presets, or one of them holds folders a killed
  // change left, which are put back first), the lists are read again (the
  // listeners are told) and the position is found again by its names, the
  // levels whose entry is gone set to -1. The outermost scope takes up the
  // other processes' notices and checks the bank level at least; an inner
  // one checks the levels of the position it is given. Every change of the
  // library runs inside one; callers open one around a sequence of changes
  // that must meet no other process's change (a save with its renames and
  // its file).
  class ChangeScope {
   public:
    // `wait`: how long another process's hold of the lock file is waited for.
    explicit ChangeScope(BankLibrary& library, Position* follow = nullptr,
                         std::chrono::milliseconds wait = lumo::presets::CrossProcessLock::kChangeWait);
    // The same, following the levels given one by one (a change's arguments).
    ChangeScope(BankLibrary& library, int32_t* bank, int32_t* subBank = nullptr, int32_t* preset = nullptr);
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;
    // False when another process kept the tree locked for the whole wait,
    // or when the lock file cannot be locked: then nothing may be changed.
    // A scope that waits for another process gives way after a moment to
    // a thread of this process that waits Briefly for the library (a preset
    // MIDI asked for), as if that process had kept the lock all along.
    bool held() const { return fileLock_.held(); }
    // Why it is not held: kLibraryBusy or kLibraryLockRefused.
    int32_t failure() const { return fileLock_.refused() ? kLibraryLockRefused : kLibraryBusy; }
    // Busy because the wait gave way to such a thread.
    bool gaveWay() const { return fileLock_.gaveWay(); }

   private:
    lumo::presets::LibraryLock lock_;
    lumo::presets::CrossProcessLock fileLock_;
  };

  // ---- Entries by what they are (BankLibraryEntries.cpp) ----
  // What the preset at a real position is, read from the folders the lists
  // put there: hold a ChangeScope that followed the position. The levels
  // the position does not reach stay unknown.
  lumo::presets::EntryIdentity entryIdentityAt(int32_t bank, int32_t subBank, int32_t preset) const;
  // Where a preset is now, found by what it is, whatever names and numbers
  // other processes gave it since: the levels of its path that are gone are
  // -1, and so are those below them. The lists on the way are made to agree
  // with the disk first (the listeners are told when they are read again),
  // so the position is one of the lists. Holds a ChangeScope of its own;
  // nothing is found while another process keeps the lock file.
  Position findEntry(const lumo::presets::EntryIdentity& entry);
  // The same in the lists as they are, read again or not (a listener told
  // of a change looks there): right where they agree with the disk, as
  // they do after every reload.
  Position entryInTheLists(const lumo::presets::EntryIdentity& entry);
  // What the entry at a real position of the lists was when they were read
  // (or when this process made or renamed it): the preset, or with -1 for
  // the preset (and the sub-bank) the sub-bank or bank, that a list showed
  // there. findEntry finds it again wherever other processes have put it
  // since, under whatever names. Levels the lists know no folder of (one
  // missing when they were read) stay unknown (BankLibraryListedFolders.cpp).
  lumo::presets::EntryIdentity listedIdentityAt(int32_t bank, int32_t subBank = -1, int32_t preset = -1) const;

  // ---- Changes: 0, kNoSuchEntry when a named entry does not exist,
  // kLibraryBusy when another process kept the tree locked,
  // kLibraryLockRefused when the lock file cannot be locked (nothing changes),
  // kNameTaken when a rename asks for a name a sibling bears on disk (nothing
  // changes), or the file layer's code of a disk that refused
  // (fileio::kNoSpace when full; never -1, which always means kNoSuchEntry).
  // Each change first makes the lists of the levels it acts on agree with the
  // disk, so names are checked against the tree as every process left it. ----
  static constexpr int32_t kNoSuchEntry = -1;
  static constexpr int32_t kLibraryBusy = -40;
  static constexpr int32_t kLibraryLockRefused = -41;
  static constexpr int32_t kNameTaken = -42;
  // How every wait for the lock file made under the library lock gives way
  // to a thread waiting Briefly for that lock (LibraryLock::Patience).
  static constexpr lumo::presets::CrossProcessLock::GiveWay kGiveWayToBriefWaiters{
      &lumo::presets::LibraryLock::aBriefWaiterWaits, std::chrono::milliseconds(250)};
  // Writes a new preset's "Parametres" into the file opened for it ("wb"),
  // under the final names of its bank, sub-bank and preset; 0 or a code.
  using PresetContent =
      std::function<int32_t(lumo::presets::CCPFileIO& file, const lumo::presets::PresetTextHeader& names)>;
  // Name arguments hold the requested name and receive the final, unique
  // one. Each new entry appears on disk whole in one step, its preset file
  // written by `content` (empty without one).
  [[nodiscard]] int32_t createBank(std::string& bankName, std::string& subBankName, std::string& presetName,
                                   const PresetContent& content = {});
  [[nodiscard]] int32_t createSubBank(std::string& subBankName, std::string& presetName, int32_t bank,
                                      const PresetContent& content = {});
  [[nodiscard]] int32_t createPreset(std::string& presetName, int32_t bank, int32_t subBank,
                                     const PresetContent& content = {});
  [[nodiscard]] int32_t renameBank(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t renameSubBank(const std::string& name, int32_t bank, int32_t subBank);
  [[nodiscard]] int32_t renamePreset(const std::string& name, int32_t bank, int32_t subBank, int32_t preset);
  // Deletions remove an entry's folder whole or not at all: 0, -1 for no
  // such entry, or the file layer's code when the folder could not be
  // removed (the library is then as it was, on disk and in the lists).
  // The last entry of a level (the last preset of a sub-bank, sub-bank of a
  // bank, bank of the library) gives way to the default one the repair
  // would make ("Default_Preset" with an empty "Parametres", in
  // "Default_SubBank", in "Default_Bank"), made before it goes: no level is
  // ever listed with nothing to load, even after a kill at any step.
  int32_t deleteBank(int32_t bank);
  [[nodiscard]] int32_t deleteSubBank(int32_t bank, int32_t subBank);
  int32_t deletePreset(int32_t bank, int32_t subBank, int32_t preset);
  // Adds a bank read from a bank file as a new user bank: under its own
  // name, or the first free of that name followed by 0, 1, 2, ... (the name
  // goes back into the bank). 0 or the code of the failure, and then no bank
  // was added.
  [[nodiscard]] int32_t addImportedBank(std::unique_ptr<PresetBank> bank);
  // Appends a bank as the last real bank (its number becomes its position).
  // With write, also creates its folder, and when that fails the entry goes
  // again; 0 or the file layer's code.
  [[nodiscard]] int32_t appendBank(std::unique_ptr<PresetBank> bank, bool write);
  int32_t sortBanks();
  void rebuildAllBank();

  // The Parametres file of an existing preset, opened for writing ("wb") or
  // reading; null when the entry or the file is not there. A file opened
  // for writing replaces the old one when it is closed: hold a ChangeScope
  // until then. `failure`, when given, receives why no file was opened:
  // kNoSuchEntry, kLibraryBusy or the file layer's code (never -1).
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFileForWrite(int32_t bank, int32_t subBank, int32_t preset,
                                                                   int32_t* failure = nullptr);
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFileForRead(int32_t bank, int32_t subBank, int32_t preset);

  [[nodiscard]] int32_t createBankFolder(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t writeBankNameFile(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t writeSubBankNameFile(const std::string& name, int32_t bank, int32_t subBank);
  [[nodiscard]] int32_t writePresetNameFile(const std::string& name, int32_t bank, int32_t subBank, int32_t preset);

  // Rebuilds every list from the folder tree (the disk is the truth).
  void reloadFromTree();

  // ---- Other processes (BankLibrarySession.cpp) ----
  int32_t instanceNumber() const;
  // The processes using the library folder now, this one included.
  int32_t countRunningInstances() const;
  // The lock file every change holds ("library.lock"): the file the user is
  // told to remove when it cannot be locked. Empty without a data folder.
  std::string lockFilePath() const { return running_.lockFilePath(); }
  // Leaves a "modified<n>" marker for every other running process.
  void notifyOtherInstances();
  // When another process changed the tree since the last time, reloads the
  // lists from it, rewrites the snapshot and tells the listeners banks,
  // sub-banks and presets changed, in that order. Always 0.
  int32_t syncWithOtherInstances();
  [[nodiscard]] int32_t createModifiedMarker(int32_t instance);
  bool modifiedMarkerExists(int32_t instance) const;
  [[nodiscard]] int32_t deleteModifiedMarker(int32_t instance);
  // Fills the lists from the snapshot, or from the tree (writing the
  // snapshot) when there is none or a rebuild was asked for. 0 or the code.
  [[nodiscard]] int32_t loadSnapshot();
  // Writes the snapshot from the tree; with `build` the lists become what
  // the walk found. 0 or the writing code; a snapshot that could not be
  // written whole is removed, so no later start trusts it.
  [[nodiscard]] int32_t saveSnapshot(bool build);
  LibraryStamp stamp() const;
  // Name files the last walk of the tree could not read (their entries are
  // listed under default names) and folders with preset data that the
  // repair left where they were: library paths, for the user to look at.
  std::vector<std::string> damagedEntries() const;

  PresetFileSettings* settings() const { return settings_; }

 private:
  lumo::presets::PresetSubBank* subBankAt(int32_t bank, int32_t subBank) const;
  int32_t realCount() const { return static_cast<int32_t>(banks_.size()); }
  bool isRealBank(int32_t bank) const { return bank >= 0 && bank < realCount(); }
  [[nodiscard]] int32_t renumberBankFolders();
  [[nodiscard]] int32_t deleteBankFolder(int32_t bank);
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFile(int32_t bank, int32_t subBank, int32_t preset,
                                                           const char* mode, int32_t* failure = nullptr);
  // Makes the lists follow the disk again when a folder rename failed, then
  // rebuilds "All".
  void settle();
  void followTheDiskAfterAFailedDelete();
  // A folder operation that failed leaves the lists differing from the disk;
  // settle() then reads them back from the tree. Such a failure can also
  // leave a folder where no list sees it, so this session then leaves no
  // session marker and the next start repairs. Gives the result back, a
  // file layer's -1 as fileio::kFailed (-1 tells the caller of no such entry).
  int32_t noteDiskResult(int32_t result) {
    if (result != 0) listsDifferFromDisk_ = treeMayNeedRepair_ = true;
    return result == kNoSuchEntry ? lumo::presets::fileio::kFailed : result;
  }

  Position locateEntry(const lumo::presets::EntryIdentity& entry, bool readAgainWhereTheDiskDiffers);
  // Notes the folder of every listed entry that has none noted yet (lists
  // just read, an entry this process made or renamed): only while the lists
  // agree with the disk, as they do right after a reload or this process's
  // own change.
  void noteListedFolders();

  // The outermost ChangeScope's catching up (BankLibraryChanges.cpp).
  void catchUpWithOtherProcesses(Position* follow);
  // Where the lists of the levels on the way to a position (the banks, the
  // bank's sub-banks, the sub-bank's presets; for "All", those of the
  // preset's real bank) differ from the names on disk, reads them again and
  // carries the position over by names. Under a ChangeScope.
  void followTheDisk(Position& at);
  bool listsMatchTheDisk(const Position& at) const;
  // Runs `reload`, which replaces the lists, and finds `follow` again in the
  // new lists by the names (and ranks among equal names) it had before.
  void carryOverAReload(Position& follow, const std::function<void()>& reload);

  // Creation and release steps (BankLibrarySession.cpp).
  void start();
  void startWithoutLock();
  void finish();
  void beginSession();
  void endSession(bool snapshotSaved);
  [[nodiscard]] int32_t readSnapshotFile();
  // Takes the lists of a walk of the tree into `banks` and writes the
  // snapshot of them. Under the lock file.
  [[nodiscard]] int32_t writeSnapshotOf(lumo::presets::LibraryTreeWalk walk,
                                        std::vector<std::unique_ptr<PresetBank>>& banks);
  // Walks the tree under the lock file, first putting back what a process
  // killed in the middle of a change left (the other processes are told);
  // after any repair (`repaired`: the caller's own), doubled names are made
  // unique.
  lumo::presets::LibraryTreeWalk walkPuttingBackRemnants(bool repaired);
  // Tells the other processes of a change before it touches the tree, so
  // that a kill half-way through leaves them a notice too.
  void announceChange() { notifyOtherInstances(); }
  std::string markerName(int32_t instance) const;
  // Puts new lists in place and rebuilds "All"; answers the lists replaced.
  std::vector<std::unique_ptr<PresetBank>> takeLists(std::vector<std::unique_ptr<PresetBank>> banks);

  PresetFileSettings* settings_;
  std::vector<std::unique_ptr<PresetBank>> banks_;
  std::vector<PresetTreeListener*> listeners_;
  PresetBank allBank_;
  bool listsDifferFromDisk_ = false;
  bool treeMayNeedRepair_ = false;

  lumo::presets::RunningInstances running_;
  int32_t instanceNumber_ = 0;
  LibraryStamp stamp_ = {'0', '0', '0', '0'};
  bool rebuildRequested_ = false;
  bool syncBusy_ = false;
  std::vector<std::string> unreadableNames_;  // from the last walk of the tree
  std::vector<std::string> keptAside_;        // from the repairs of this process
  std::vector<std::string> leftovers_;        // from the last walk of the tree
  // The start could not have the lock: the session marker is not yet
  // looked at (BankLibrarySession.cpp).
  bool sessionPending_ = false;
};
