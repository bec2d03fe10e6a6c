#include "presets/BankOrder.h"

#include <algorithm>

#include "presets/FolderRenumbering.h"
#include "presets/PresetBank.h"

namespace lumo::presets {
namespace {

using BankList = std::vector<std::unique_ptr<PresetBank>>;

// Taking the banks from the second to the last: a bank that goes before the
// front bank moves to the front; otherwise it moves towards the front past
// every bank it goes before and stops behind the first it does not.
void insertionOrder(BankList& banks, std::size_t first, std::size_t last) {
  for (std::size_t k = first + 1; k < last; ++k) {
    std::unique_ptr<PresetBank> moving = std::move(banks[k]);
    std::size_t hole = k;
    if (bankGoesBefore(*moving, *banks[first])) {
      for (; hole > first; --hole) banks[hole] = std::move(banks[hole - 1]);
    } else {
      while (hole > first && bankGoesBefore(*moving, *banks[hole - 1])) {
        banks[hole] = std::move(banks[hole - 1]);
        --hole;
      }
    }
    banks[hole] = std::move(moving);
  }
}

// Merges [first, middle) and [middle, last); a bank of the right run is
// taken first only when it goes before the left run's bank.
void mergeRuns(BankList& banks, std::size_t first, std::size_t middle, std::size_t last) {
  BankList merged;
  merged.reserve(last - first);
  std::size_t left = first;
  std::size_t right = middle;
  while (left < middle && right < last) {
    if (bankGoesBefore(*banks[right], *banks[left])) merged.push_back(std::move(banks[right++]));
    else merged.push_back(std::move(banks[left++]));
  }
  while (left < middle) merged.push_back(std::move(banks[left++]));
  while (right < last) merged.push_back(std::move(banks[right++]));
  for (std::size_t k = 0; k < merged.size(); ++k) banks[first + k] = std::move(merged[k]);
}

}  // namespace

bool bankGoesBefore(const PresetBank& a, const PresetBank& b) {
  if (a.isUser && !b.isUser) return false;
  return nameBefore(a.name(), b.name());
}

void orderBanks(BankList& banks) {
  const std::size_t count = banks.size();
  for (std::size_t first = 0; first < count; first += kBankInsertionRun)
    insertionOrder(banks, first, std::min(count, first + kBankInsertionRun));
  for (std::size_t width = kBankInsertionRun; width < count; width *= 2)
    for (std::size_t first = 0; first + width < count; first += 2 * width)
      mergeRuns(banks, first, first + width, std::min(count, first + 2 * width));
}

}  // namespace lumo::presets
