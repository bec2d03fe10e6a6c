// The library among processes: its instance number and running marker, the
// name snapshot with the session marker that says it can be trusted, the
// repair of the tree by the only running process before it reads the tree,
// the putting back of what a process killed in the middle of a change left
// by the first process that finds it, and the "modified<n>" markers through
// which processes tell each other of changes.

#include "presets/BankLibrary.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/DoubledNames.h"
#include "presets/LibraryFolders.h"
#include "presets/LibraryLock.h"
#include "presets/LibraryRepair.h"
#include "presets/LibraryTreeWalk.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetSubBank.h"

using namespace lumo::presets;

namespace {

constexpr std::chrono::milliseconds kSyncWait{250};

// Whether the tree still has the snapshot's banks, sub-banks and presets
// (it may have been changed while no process ran) and nothing a process
// left in the middle of a change, which only a repair brings back into the
// lists. Only folders are listed: no name file is read.
bool snapshotFitsTree(const PresetFileSettings& settings, const BankList& banks) {
  const LibraryShape shape = scanLibraryShape(settings);
  if (!shape.leftovers.empty() || shape.presetCounts.size() != banks.size()) return false;
  for (std::size_t b = 0; b < banks.size(); ++b) {
    const std::vector<int32_t>& presets = shape.presetCounts[b];
    if (static_cast<int32_t>(presets.size()) != banks[b]->subBankCount()) return false;
    for (std::size_t s = 0; s < presets.size(); ++s)
      if (presets[s] != banks[b]->subBankAt(static_cast<int32_t>(s))->presetCount()) return false;
  }
  return true;
}

// Whether the lists show a level with nothing in it to load: no bank at
// all, a bank without a sub-bank or a sub-bank without a preset.
bool showsAnEmptyLevel(const BankList& banks) {
  if (banks.empty()) return true;
  for (const auto& bank : banks) {
    if (bank->subBankCount() == 0) return true;
    for (int32_t s = 0; s < bank->subBankCount(); ++s)
      if (bank->subBankAt(s)->presetCount() == 0) return true;
  }
  return false;
}

}  // namespace

// ---- creation and release ----

void BankLibrary::start() {
  const LibraryLock lock;
  // No other process changes or repairs the tree or writes its last
  // snapshot meanwhile. One that stopped while it held the lock (in a
  // debugger, say) delays this start briefly only.
  const CrossProcessLock fileLock(lockFilePath(), CrossProcessLock::kStartWait);
  instanceNumber_ = running_.join();
  stamp_ = {'0', '0', '0', '0'};
  rebuildRequested_ = false;
  if (!fileLock.held()) {
    startWithoutLock();
    return;
  }
  // The lists read below cover whatever a marker left for this number
  // announced (by a process that had this number before).
  if (instanceNumber_ > 0) static_cast<void>(deleteModifiedMarker(instanceNumber_));

  beginSession();
  // A clean session left the tree as its snapshot says: no walk, no repair.
  if (!rebuildRequested_ && readSnapshotFile() == 0) return;
  rebuildRequested_ = true;
  // The tree is read: first brought into shape when no other process holds
  // lists of it that a whole repair would outdate. Beside other processes
  // the walk puts back only what a change cut short left.
  const bool alone = instanceNumber_ > 0 && running_.count() == 1;
  if (alone) keptAside_ = repairLibraryTree(*settings_).keptAside;
  // The lists stand even when the snapshot cannot be written.
  std::vector<std::unique_ptr<PresetBank>> walked;
  static_cast<void>(writeSnapshotOf(walkPuttingBackRemnants(alone), walked));
  takeLists(std::move(walked));
}

// Another process keeps the lock, or the lock file cannot be locked: the
// tree may be half-way through a change. The lists are read from it as it
// is, nothing is written, repaired or deleted, and the session begins at the
// first synchronisation that has the lock, which also reads the lists again
// (this process's own "modified" marker asks for it).
void BankLibrary::startWithoutLock() {
  sessionPending_ = true;
  LibraryTreeWalk walk = walkLibraryTree(*settings_);
  unreadableNames_ = std::move(walk.damaged);
  leftovers_ = std::move(walk.leftovers);
  takeLists(std::move(walk.banks));
  if (instanceNumber_ > 0) static_cast<void>(createModifiedMarker(instanceNumber_));
}

void BankLibrary::finish() {
  const LibraryLock lock;
  // A process that stopped while it held the lock delays the release
  // briefly only. Without the lock the tree may be half-way through its
  // change: no snapshot and no session marker then, so the next start walks
  // the tree.
  const CrossProcessLock fileLock(lockFilePath(), CrossProcessLock::kStartWait);
  if (fileLock.held()) {
    // The snapshot always says what the disk holds, not what the lists say.
    // A release changes nothing: what a killed change left stays for the
    // next process, and no session marker is written over it.
    std::vector<std::unique_ptr<PresetBank>> walked;
    const bool saved = writeSnapshotOf(walkLibraryTree(*settings_), walked) == 0;
    endSession(saved);
  }
  running_.leave();
}

void BankLibrary::beginSession() {
  sessionPending_ = false;
  const std::string session = settings_->sessionFileName();
  if (opensForReading(*settings_, session)) {
    // A session marker that stays would make the next start trust a
    // snapshot this process may outdate: then the snapshot is not used.
    if (lumo::presets::deleteFile(*settings_, session) != 0) rebuildRequested_ = true;
    return;
  }
  // Without the marker the snapshot may be stale (a process ended without
  // writing it): it is read from the tree again below.
  rebuildRequested_ = true;
  static_cast<void>(lumo::presets::deleteFile(*settings_, settings_->snapshotFileName()));
}

void BankLibrary::endSession(bool snapshotSaved) {
  // A tree with entries the walk could not name, with folders a process
  // left in the middle of a change, or where a folder operation failed, is
  // repaired at the next start instead of trusted.
  if (!snapshotSaved || treeMayNeedRepair_ || !unreadableNames_.empty() || !leftovers_.empty()) return;
  if (instanceNumber_ <= 0 || running_.count() != 1) return;
  auto file = CCPFileIO::create(settings_);
  if (file->openInDataFolder(settings_->sessionFileName().c_str(), "wb") == fileio::kOk)
    static_cast<void>(file->close());  // without the marker the next start walks the tree: slower, never wrong
}

// ---- snapshot ----

int32_t BankLibrary::loadSnapshot() {
  const LibraryLock lock;
  if (!rebuildRequested_) {
    const int32_t read = readSnapshotFile();
    if (read == 0) return 0;
    // A damaged snapshot is rebuilt from the tree; one that is only
    // missing is written for the first time.
    if (read != fileio::kOpenFailed) rebuildRequested_ = true;
  }
  return saveSnapshot(true);
}

int32_t BankLibrary::readSnapshotFile() {
  auto file = CCPFileIO::create(settings_);
  const int32_t opened = file->openInDataFolder(settings_->snapshotFileName().c_str(), "rb");
  if (opened != fileio::kOk) return opened;
  BankList read;
  LibraryStamp stamp = stamp_;
  const int32_t result = readSnapshot(*file, *settings_, stamp, read);
  static_cast<void>(file->close());  // read only
  if (result != 0) return result;
  if (!snapshotFitsTree(*settings_, read)) return snapshot::kDamaged;
  stamp_ = stamp;
  unreadableNames_.clear();
  takeLists(std::move(read));
  return 0;
}

// A process killed in the middle of a change leaves folders no walk lists
// (parked under bare numbers, behind a gap, or half made or half removed
// under a hidden name): every entry from there on is missing from every
// list. While this process holds the lock file no change is under way, so
// whatever such folders it finds were left by a process that ended: it
// puts them back before any process of the library goes on without them.
// The other processes are told first, so that a kill in the middle of this
// repair too leaves them a notice. A bank or sub-bank left without an entry
// (by such a process, or by two that deleted its last entries at once) gets
// its default one the same way; the others are told once it is there (it
// appears whole), so one that cannot be made sends no one reading again.
LibraryTreeWalk BankLibrary::walkPuttingBackRemnants(bool repaired) {
  LibraryTreeWalk walk = walkLibraryTree(*settings_);
  const bool leftovers = !walk.leftovers.empty();
  if ((leftovers || showsAnEmptyLevel(walk.banks)) && instanceNumber_ > 0) {
    if (leftovers) notifyOtherInstances();
    const LibraryRepairReport report = repairLibraryTree(*settings_, RepairReach::Remnants);
    if (!leftovers && report.treeChanged) notifyOtherInstances();
    for (const std::string& folder : report.keptAside)
      if (std::find(keptAside_.begin(), keptAside_.end(), folder) == keptAside_.end()) keptAside_.push_back(folder);
    walk = walkLibraryTree(*settings_);
    repaired = true;
  }
  // An entry put back may bear a name given to another one while it was hidden.
  if (repaired) static_cast<void>(giveDoubledNamesUniqueNames(*settings_, walk.banks, walk.damaged));
  return walk;
}

int32_t BankLibrary::writeSnapshotOf(LibraryTreeWalk walk, std::vector<std::unique_ptr<PresetBank>>& banks) {
  banks = std::move(walk.banks);
  unreadableNames_ = std::move(walk.damaged);
  leftovers_ = std::move(walk.leftovers);

  const std::string name = settings_->snapshotFileName();
  auto file = CCPFileIO::create(settings_);
  int32_t result = file->openInDataFolder(name.c_str(), "wb");
  if (result == fileio::kOk) {
    result = writeSnapshot(*file, *settings_, stamp_, banks);
    const int32_t closed = file->close();
    if (result == 0) result = closed;
  }
  // An old or partial snapshot left in place would be trusted by a later start.
  if (result != 0) static_cast<void>(lumo::presets::deleteFile(*settings_, name));
  return result;
}

int32_t BankLibrary::saveSnapshot(bool build) {
  const LibraryLock lock;
  const CrossProcessLock fileLock(lockFilePath(), CrossProcessLock::kChangeWait, kGiveWayToBriefWaiters);
  // Without the lock the tree may be half-way through another process's
  // change: the lists may be read from it, but it is not written down.
  if (!fileLock.held()) {
    if (build) reloadFromTree();
    return fileLock.refused() ? kLibraryLockRefused : kLibraryBusy;
  }
  std::vector<std::unique_ptr<PresetBank>> walked;
  const int32_t result = writeSnapshotOf(walkPuttingBackRemnants(false), walked);
  if (build) takeLists(std::move(walked));
  return result;
}

BankLibrary::LibraryStamp BankLibrary::stamp() const {
  const LibraryLock lock;
  return stamp_;
}

std::vector<std::string> BankLibrary::damagedEntries() const {
  const LibraryLock lock;
  std::vector<std::string> entries = unreadableNames_;
  entries.insert(entries.end(), keptAside_.begin(), keptAside_.end());
  return entries;
}

// ---- other processes ----

int32_t BankLibrary::instanceNumber() const {
  const LibraryLock lock;
  return instanceNumber_;
}

int32_t BankLibrary::countRunningInstances() const {
  const LibraryLock lock;
  return running_.count();
}

std::string BankLibrary::markerName(int32_t instance) const {
  return settings_->modifiedPrefix() + std::to_string(instance);
}

int32_t BankLibrary::createModifiedMarker(int32_t instance) {
  const LibraryLock lock;
  auto file = CCPFileIO::create(settings_);
  const int32_t opened = file->openInDataFolder(markerName(instance).c_str(), "w");
  if (opened != fileio::kOk) return opened;
  return file->close();
}

bool BankLibrary::modifiedMarkerExists(int32_t instance) const {
  const LibraryLock lock;
  return opensForReading(*settings_, markerName(instance));
}

int32_t BankLibrary::deleteModifiedMarker(int32_t instance) {
  const LibraryLock lock;
  return lumo::presets::deleteFile(*settings_, markerName(instance));
}

void BankLibrary::notifyOtherInstances() {
  const LibraryLock lock;
  // Every process holding a running marker, whatever its number: numbers
  // need not be dense once a process has ended.
  for (const int32_t other : running_.liveNumbers())
    if (other != instanceNumber_)
      static_cast<void>(createModifiedMarker(other));  // that process then sees the change at its next start
}

int32_t BankLibrary::syncWithOtherInstances() {
  const LibraryLock lock;
  if (syncBusy_ || instanceNumber_ <= 0 || !modifiedMarkerExists(instanceNumber_)) return 0;
  // The tree is read as no change is under way. The editor's idle asks
  // again soon, so it waits only briefly for another process's change.
  const CrossProcessLock fileLock(lockFilePath(), kSyncWait);
  if (!fileLock.held()) return 0;
  syncBusy_ = true;
  // A start that could not have the lock begins its session now, before
  // this process can change anything.
  if (sessionPending_) beginSession();
  // The marker goes before the tree is read: a change made meanwhile leaves
  // a new one and is picked up next time rather than lost.
  static_cast<void>(deleteModifiedMarker(instanceNumber_));  // one that stays only repeats this reload
  std::vector<std::unique_ptr<PresetBank>> walked;
  static_cast<void>(writeSnapshotOf(walkPuttingBackRemnants(false), walked));  // the lists stand without a snapshot
  // The replaced lists live until every listener has been told.
  const std::vector<std::unique_ptr<PresetBank>> setAside = takeLists(std::move(walked));
  notifyBanksChanged();
  notifySubBanksChanged();
  notifyPresetsChanged();
  syncBusy_ = false;
  return 0;
}
