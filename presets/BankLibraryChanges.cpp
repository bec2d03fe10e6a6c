// Changes of the library among processes: each holds the data folder's lock
// file for its whole course and starts from the tree as other processes left
// it. The lists a caller took its positions from may be older than the tree;
// a position is therefore carried over a reload by the names of its entries
// (and, for equal names, by the order among them), never by its numbers.

#include <optional>

#include "presets/BankLibrary.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"

using namespace lumo::presets;

namespace {

// One level of a position by name: the name and how many entries of the
// same name come before it.
struct NamedEntry {
  std::string name;
  int32_t rank = 0;
};

template <class NameAt>
std::optional<NamedEntry> nameOf(int32_t at, int32_t count, NameAt nameAt) {
  if (at < 0 || at >= count) return std::nullopt;
  NamedEntry entry{nameAt(at), 0};
  for (int32_t k = 0; k < at; ++k) entry.rank += nameAt(k) == entry.name;
  return entry;
}

template <class NameAt>
int32_t find(const std::optional<NamedEntry>& entry, int32_t count, NameAt nameAt) {
  if (!entry) return -1;
  int32_t rank = entry->rank;
  for (int32_t k = 0; k < count; ++k)
    if (nameAt(k) == entry->name && rank-- == 0) return k;
  return -1;
}

}  // namespace

BankLibrary::ChangeScope::ChangeScope(BankLibrary& library, Position* follow)
    : fileLock_(library.lockFilePath(), CrossProcessLock::kChangeWait) {
  if (fileLock_.held() && fileLock_.outermost()) library.catchUpWithOtherProcesses(follow);
}

BankLibrary::ChangeScope::ChangeScope(BankLibrary& library, int32_t* bank, int32_t* subBank, int32_t* preset)
    : fileLock_(library.lockFilePath(), CrossProcessLock::kChangeWait) {
  if (!fileLock_.held() || !fileLock_.outermost()) return;
  Position follow{bank != nullptr ? *bank : -1, subBank != nullptr ? *subBank : -1, preset != nullptr ? *preset : -1};
  library.catchUpWithOtherProcesses(&follow);
  if (bank != nullptr) *bank = follow.bank;
  if (subBank != nullptr) *subBank = follow.subBank;
  if (preset != nullptr) *preset = follow.preset;
}

void BankLibrary::catchUpWithOtherProcesses(Position* follow) {
  if (instanceNumber_ <= 0 || !modifiedMarkerExists(instanceNumber_)) return;

  // The position by names, in its real bank (a preset seen through "All"
  // is carried by its origin and found in "All" again afterwards).
  Position real = follow != nullptr ? *follow : Position{};
  const bool inAll = follow != nullptr && follow->bank == realCount();
  const PresetRecord* seenInAll = inAll ? presetRecordAt(follow->bank, follow->subBank, follow->preset) : nullptr;
  std::optional<NamedEntry> allSubBank;
  if (inAll) {
    allSubBank = nameOf(follow->subBank, allBank_.subBankCount(),
                        [&](int32_t s) { return allBank_.subBankAt(s)->name(); });
    real = seenInAll != nullptr ? Position{seenInAll->originBank, seenInAll->originSubBank, seenInAll->originPreset}
                                : Position{};
  }
  const auto bankName = nameOf(real.bank, realCount(), [&](int32_t b) { return getBankName(b); });
  const auto subBankName = nameOf(real.subBank, getSubBankCount(real.bank),
                                  [&](int32_t s) { return getSubBankName(real.bank, s); });
  const auto presetName = nameOf(real.preset, getPresetCount(real.bank, real.subBank),
                                 [&](int32_t i) { return getPresetName(real.bank, real.subBank, i); });

  syncWithOtherInstances();
  if (follow == nullptr) return;

  Position found;
  found.bank = find(bankName, realCount(), [&](int32_t b) { return getBankName(b); });
  if (found.bank >= 0)
    found.subBank = find(subBankName, getSubBankCount(found.bank),
                         [&](int32_t s) { return getSubBankName(found.bank, s); });
  if (found.subBank >= 0)
    found.preset = find(presetName, getPresetCount(found.bank, found.subBank),
                        [&](int32_t i) { return getPresetName(found.bank, found.subBank, i); });
  if (!inAll) {
    *follow = found;
    return;
  }
  // Back into "All": its sub-bank by name, the preset by its record.
  *follow = Position{realCount(), -1, -1};
  follow->subBank = find(allSubBank, allBank_.subBankCount(), [&](int32_t s) { return allBank_.subBankAt(s)->name(); });
  const PresetRecord* record = presetRecordAt(found.bank, found.subBank, found.preset);
  const PresetSubBank* gathered = allBank_.subBankAt(follow->subBank);
  for (int32_t i = 0; record != nullptr && gathered != nullptr && i < gathered->presetCount(); ++i)
    if (gathered->presetAt(i) == record) follow->preset = i;
}
