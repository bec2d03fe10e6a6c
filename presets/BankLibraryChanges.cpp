// Changes of the library among processes: each holds the data folder's lock
// file for its whole course and starts from the tree as other processes left
// it. The lists a caller took its positions from may be older than the tree;
// a position is therefore carried over a reload by the names of its entries
// (and, for equal names, by the order among them), never by its numbers.

#include <optional>

#include "presets/BankLibrary.h"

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
  // Positions in "All" are carried the same way: it is the last bank, named
  // "All", and lists its sub-banks and presets by name like the others.
  const Position before = follow != nullptr ? *follow : Position{};
  auto bankName = [&](int32_t b) { return getBankName(b); };
  const auto bank = nameOf(before.bank, bankCount(), bankName);
  const auto subBank = nameOf(before.subBank, getSubBankCount(before.bank),
                              [&](int32_t s) { return getSubBankName(before.bank, s); });
  const auto preset = nameOf(before.preset, getPresetCount(before.bank, before.subBank),
                             [&](int32_t i) { return getPresetName(before.bank, before.subBank, i); });

  syncWithOtherInstances();
  if (follow == nullptr) return;

  Position& after = *follow;
  after = Position{};
  after.bank = find(bank, bankCount(), bankName);
  if (after.bank >= 0)
    after.subBank = find(subBank, getSubBankCount(after.bank),
                         [&](int32_t s) { return getSubBankName(after.bank, s); });
  if (after.subBank >= 0)
    after.preset = find(preset, getPresetCount(after.bank, after.subBank),
                        [&](int32_t i) { return getPresetName(after.bank, after.subBank, i); });
}
