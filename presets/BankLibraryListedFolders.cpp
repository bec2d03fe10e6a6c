// The folders the library's lists had for their entries when they were
// read: an entry chosen in a list (a preset "Save As" writes over, the
// sub-bank or bank it makes a new entry in) is the one the list showed,
// found again by what it is, never by a name or a place another process
// may have given to another entry since. Only user banks are written into,
// so only their sub-banks and presets are looked at (a look at every
// folder costs a start a few microseconds each).

#include "presets/BankLibrary.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetSubBank.h"

#include <string>
#include <vector>

using namespace lumo::presets;

EntryIdentity BankLibrary::listedIdentityAt(int32_t bank, int32_t subBank, int32_t preset) const {
  const LibraryLock lock;
  EntryIdentity entry;
  if (!isRealBank(bank)) return entry;
  const PresetBank& listed = *banks_[static_cast<std::size_t>(bank)];
  entry.bank = listed.listedFolder;
  const PresetSubBank* sub = listed.subBankAt(subBank);
  if (sub == nullptr) return entry;
  entry.subBank = sub->listedFolder;
  const PresetRecord* record = sub->presetAt(preset);
  if (record != nullptr) entry.preset = record->listedFolder;
  return entry;
}

namespace {

// Notes the folders of the entries of one level that have none noted: each
// `entries[k]` lives in the folder <letter><k> of `parentPath`.
template <class Entry>
void noteFoldersOf(const FolderIdentities& folders, const std::string& parentPath, char letter,
                   const std::vector<Entry*>& entries) {
  std::vector<std::string> names;
  std::vector<Entry*> unknown;
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (!entries[k]->listedFolder.known()) {
      names.push_back(letter + std::to_string(k));
      unknown.push_back(entries[k]);
    }
  if (names.empty()) return;
  const std::vector<FolderIdentity> found = folders.ofChildren(parentPath, names);
  for (std::size_t k = 0; k < unknown.size(); ++k) unknown[k]->listedFolder = found[k];
}

}  // namespace

void BankLibrary::noteListedFolders() {
  const FolderIdentities folders(*settings_);
  std::vector<PresetBank*> banks;
  for (const auto& bank : banks_) banks.push_back(bank.get());
  noteFoldersOf(folders, settings_->saveFolder(), 'P', banks);
  for (int32_t b = 0; b < realCount(); ++b) {
    const PresetBank& bank = *banks[static_cast<std::size_t>(b)];
    // Only a user bank's entries are chosen to be written into.
    if (!bank.isUser) continue;
    const std::string bankPath = bankFolderPath(b);
    std::vector<PresetSubBank*> subBanks;
    for (int32_t s = 0; s < bank.subBankCount(); ++s) subBanks.push_back(bank.subBankAt(s));
    noteFoldersOf(folders, bankPath, 'B', subBanks);
    for (int32_t s = 0; s < bank.subBankCount(); ++s) {
      const PresetSubBank& sub = *subBanks[static_cast<std::size_t>(s)];
      std::vector<PresetRecord*> presets;
      for (int32_t i = 0; i < sub.presetCount(); ++i) presets.push_back(sub.presetAt(i));
      noteFoldersOf(folders, subBankFolderPath(*settings_, bankPath, s), 'I', presets);
    }
  }
}
