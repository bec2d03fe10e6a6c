// Changes of the library among processes: each holds the data folder's lock
// file for its whole course and starts from the tree as other processes left
// it. The lists a caller took its positions from may be older than the tree;
// a position is therefore carried over a reload by the names of its entries
// (and, for equal names, by the order among them), never by its numbers.
//
// The notices through which processes tell each other of changes can be
// lost (a full disk, a process without an instance number), so a change
// also reads the names of the levels it acts on from the disk and, when the
// lists differ, reads the lists again before it acts: names are checked
// against the tree as it is, never against lists another process outdated.

#include <optional>

#include "presets/BankLibrary.h"
#include "presets/EqualNames.h"
#include "presets/LibraryTreeWalk.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"

using namespace lumo::presets;

namespace {

// One level of a position by name: the name and its rank among equal names.
struct NamedEntry {
  std::string name;
  int32_t rank = 0;
};

template <class NameAt>
std::optional<NamedEntry> nameOf(int32_t at, int32_t count, NameAt nameAt) {
  if (at < 0 || at >= count) return std::nullopt;
  return NamedEntry{nameAt(at), rankAmongEqualNames(at, nameAt)};
}

template <class NameAt>
int32_t find(const std::optional<NamedEntry>& entry, int32_t count, NameAt nameAt) {
  return entry ? findByName(count, nameAt, entry->name, entry->rank) : -1;
}

// A position given level by level (null: a level not named), and back.
BankLibrary::Position positionOf(const int32_t* bank, const int32_t* subBank, const int32_t* preset) {
  return {bank != nullptr ? *bank : -1, subBank != nullptr ? *subBank : -1, preset != nullptr ? *preset : -1};
}

void giveBack(const BankLibrary::Position& at, int32_t* bank, int32_t* subBank, int32_t* preset) {
  if (bank != nullptr) *bank = at.bank;
  if (subBank != nullptr) *subBank = at.subBank;
  if (preset != nullptr) *preset = at.preset;
}

}  // namespace

BankLibrary::ChangeScope::ChangeScope(BankLibrary& library, Position* follow, std::chrono::milliseconds wait)
    : fileLock_(library.lockFilePath(), wait, kGiveWayToBriefWaiters) {
  if (!fileLock_.held()) return;
  if (fileLock_.outermost()) library.catchUpWithOtherProcesses(follow);
  else if (follow != nullptr) library.followTheDisk(*follow);
}

BankLibrary::ChangeScope::ChangeScope(BankLibrary& library, int32_t* bank, int32_t* subBank, int32_t* preset)
    : fileLock_(library.lockFilePath(), CrossProcessLock::kChangeWait, kGiveWayToBriefWaiters) {
  if (!fileLock_.held()) return;
  Position follow = positionOf(bank, subBank, preset);
  if (fileLock_.outermost()) library.catchUpWithOtherProcesses(&follow);
  else library.followTheDisk(follow);
  giveBack(follow, bank, subBank, preset);
}

void BankLibrary::catchUpWithOtherProcesses(Position* follow) {
  Position at = follow != nullptr ? *follow : Position{};
  if (instanceNumber_ > 0 && modifiedMarkerExists(instanceNumber_))
    carryOverAReload(at, [this] { syncWithOtherInstances(); });
  // A notice that never came (or went astray) is caught by the disk itself.
  followTheDisk(at);
  if (follow != nullptr) *follow = at;
}

void BankLibrary::followTheDisk(Position& at) {
  if (listsMatchTheDisk(at)) return;
  carryOverAReload(at, [this] {
    // Under the lock file: what a killed process left is put back first,
    // so names are checked against every entry of the level.
    LibraryTreeWalk walk = walkPuttingBackRemnants(false);
    unreadableNames_ = std::move(walk.damaged);
    leftovers_ = std::move(walk.leftovers);
    takeLists(std::move(walk.banks));
    notifyBanksChanged();
    notifySubBanksChanged();
    notifyPresetsChanged();
  });
}

bool BankLibrary::listsMatchTheDisk(const Position& position) const {
  // A preset of "All" lives in its real bank: that path is checked.
  Position at = position;
  if (at.bank == realCount()) {
    const PresetRecord* record = presetRecordAt(at.bank, at.subBank, at.preset);
    at = record != nullptr ? Position{record->originBank, record->originSubBank, record->originPreset} : Position{};
  }
  // Folders a killed process left at one of these levels hide entries the
  // lists must show before any name is checked (a process without an
  // instance number never puts them back: for it they count for nothing).
  std::vector<std::string> listed, leftovers;
  auto hidden = [&] { return instanceNumber_ > 0 && !leftovers.empty(); };
  for (const auto& bank : banks_) listed.push_back(bank->name());
  if (listed != bankNamesOnDisk(*settings_, &leftovers) || hidden()) return false;
  if (!isRealBank(at.bank)) return true;
  const PresetBank& bank = *banks_[static_cast<std::size_t>(at.bank)];
  listed.clear();
  for (int32_t s = 0; s < bank.subBankCount(); ++s) listed.push_back(bank.subBankAt(s)->name());
  if (listed != subBankNamesOnDisk(*settings_, at.bank, &leftovers) || hidden()) return false;
  const PresetSubBank* subBank = bank.subBankAt(at.subBank);
  if (subBank == nullptr) return true;
  listed.clear();
  for (int32_t i = 0; i < subBank->presetCount(); ++i) listed.push_back(subBank->presetAt(i)->name());
  return listed == presetNamesOnDisk(*settings_, at.bank, at.subBank, &leftovers) && !hidden();
}

void BankLibrary::carryOverAReload(Position& follow, const std::function<void()>& reload) {
  // Positions in "All" are carried the same way: it is the last bank, named
  // "All", and lists its sub-banks and presets by name like the others.
  const Position before = follow;
  auto bankName = [&](int32_t b) { return getBankName(b); };
  const auto bank = nameOf(before.bank, bankCount(), bankName);
  const auto subBank = nameOf(before.subBank, getSubBankCount(before.bank),
                              [&](int32_t s) { return getSubBankName(before.bank, s); });
  const auto preset = nameOf(before.preset, getPresetCount(before.bank, before.subBank),
                             [&](int32_t i) { return getPresetName(before.bank, before.subBank, i); });

  reload();

  Position& after = follow;
  after = Position{};
  after.bank = find(bank, bankCount(), bankName);
  if (after.bank >= 0)
    after.subBank = find(subBank, getSubBankCount(after.bank),
                         [&](int32_t s) { return getSubBankName(after.bank, s); });
  if (after.subBank >= 0)
    after.preset = find(preset, getPresetCount(after.bank, after.subBank),
                        [&](int32_t i) { return getPresetName(after.bank, after.subBank, i); });
}
