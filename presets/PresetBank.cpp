/*
 * Keeps a bank's owned list of sub-banks and mirrors it on disk as folders B<n> under the bank
 * path. Each sub-bank's index field is its folder number, and the folder operations name folders
 * from it. Adding and sorting change the list first and the folders after: addSubBank drops the
 * new entry again when its folder could not be written, and sortSubBanks reorders the entries with
 * their old numbers, then lets renumberSubBankFolders rename the folders and store back the
 * numbers.
 */
#include "presets/PresetBank.h"

#include <algorithm>

#include "presets/FolderRenumbering.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {

PresetBank::PresetBank(const PresetFileSettings* settings) : settings_(settings) {}

PresetBank::~PresetBank() = default;

PresetSubBank* PresetBank::subBankAt(int32_t s) const {
  if (s < 0 || s >= subBankCount()) return nullptr;
  return subBanks_[static_cast<std::size_t>(s)].get();
}

// Linear search with exact, case-sensitive comparison; the first match wins, and -1 means no
// sub-bank has that name.
int32_t PresetBank::findSubBank(const std::string& subBankName) const {
  for (int32_t s = 0; s < subBankCount(); ++s)
    if (subBanks_[static_cast<std::size_t>(s)]->name() == subBankName) return s;
  return -1;
}

int32_t PresetBank::addSubBank(std::unique_ptr<PresetSubBank> subBank, const std::string& bankPath, bool write,
                               const FileContent& content) {
  // A null sub-bank adds nothing and still reports success.
  if (!subBank) return 0;
  // Numbered before the push, so it equals the new position: with three sub-banks the new one gets
  // 3 and folder B3.
  subBank->index = subBankCount();
  // Taken before the move empties the unique_ptr; it stays valid while the vector owns the object,
  // through pop_back.
  const PresetSubBank& added = *subBank;
  subBanks_.push_back(std::move(subBank));
  if (!write) return 0;
  const int32_t written = createFilledFolder(*settings_, bankPath, "B" + std::to_string(added.index), [&](const std::string& folder) {
    int32_t result = writeNameFile(*settings_, childPath(*settings_, folder, names::kSubBankNameFile), added.name(),
                                   NameFileForm::Plain);
    // The loop stops at the first failed step, and that step's code becomes the lambda's result.
    for (int32_t i = 0; result == 0 && i < added.presetCount(); ++i) {
      const std::string preset = "I" + std::to_string(i);
      result = createFolder(*settings_, folder, preset);
      if (result == 0)
        result = PresetSubBank::writePresetFiles(*settings_, childPath(*settings_, folder, preset),
                                                 added.presetAt(i)->name(), content);
    }
    return result;
  });
  if (written != 0) subBanks_.pop_back();  // the list never names a sub-bank without its folder
  return written;
}

int32_t PresetBank::writeSubBankFolder(const std::string& subBankName, const std::string& bankPath, int32_t s) const {
  return createFilledFolder(*settings_, bankPath, "B" + std::to_string(s), [&](const std::string& folder) {
    return writeNameFile(*settings_, childPath(*settings_, folder, names::kSubBankNameFile), subBankName,
                         NameFileForm::Plain);
  });
}

int32_t PresetBank::deleteSubBankFolder(const std::string& bankPath, int32_t s) const {
  const PresetSubBank* subBank = subBankAt(s);
  if (subBank == nullptr) return -1;
  // The whole folder or nothing of it (the file layer checks first): a
  // sub-bank that cannot be removed stays as it was, presets and name file.
  const int32_t folder = subBank->index >= 0 ? subBank->index : s;
  return lumo::presets::deleteFolder(*settings_, subBankFolderPath(*settings_, bankPath, folder));
}

int32_t PresetBank::deleteSubBank(const std::string& bankPath, int32_t s) {
  // An out-of-range s changes nothing and reports success.
  if (subBankAt(s) == nullptr) return 0;
  const int32_t deleted = deleteSubBankFolder(bankPath, s);
  // The entry is erased whatever the folder deletion returned; only the returned code tells the
  // two cases apart.
  subBanks_.erase(subBanks_.begin() + s);
  return deleted;
}

int32_t PresetBank::sortSubBanks(const std::string& bankPath) {
  // Stable, so sub-banks with equal names keep their relative order.
  std::stable_sort(subBanks_.begin(), subBanks_.end(),
                   [](const std::unique_ptr<PresetSubBank>& a, const std::unique_ptr<PresetSubBank>& b) {
                     return nameBefore(a->name(), b->name());
                   });
  return renumberSubBankFolders(bankPath);
}

int32_t PresetBank::renumberSubBankFolders(const std::string& bankPath) {
  std::vector<int32_t> numbers;
  for (const auto& subBank : subBanks_) numbers.push_back(subBank->index);
  // The numbers go in in the new list order, so entry p's old folder number sits at position p.
  const bool moved = renumberFolders(numbers, folderRenamesIn(*settings_, bankPath, 'B'));
  // The numbers are copied back whether or not the renaming succeeded.
  for (std::size_t p = 0; p < subBanks_.size(); ++p) subBanks_[p]->index = numbers[p];
  return moved ? 0 : -1;
}

}  // namespace lumo::presets
