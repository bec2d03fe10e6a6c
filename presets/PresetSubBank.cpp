/*
 * Keeps one sub-bank's ordered list of preset records and mirrors it in preset folders named
 * I<number> under the sub-bank folder. Adding, deleting and sorting change the list first and then
 * call the folder helpers, which go through the shared file settings. Each record's index field
 * holds its folder number. When the sub-bank only refers to records, it never deletes them or
 * their folders.
 */
#include "presets/PresetSubBank.h"

#include <algorithm>

#include "presets/FolderRenumbering.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {

PresetSubBank::PresetSubBank(const PresetFileSettings* settings, Ownership ownership)
    : settings_(settings), ownership_(ownership) {}

// Owned records are freed here, but no folder is touched.
PresetSubBank::~PresetSubBank() { deleteAllPresets(); }

int32_t PresetSubBank::setName(const std::string& text) {
  name_ = text;
  return 0;
}

// Any position outside 0..count-1 gives null rather than failing.
PresetRecord* PresetSubBank::presetAt(int32_t i) const {
  if (i < 0 || i >= presetCount()) return nullptr;
  return presets_[static_cast<std::size_t>(i)];
}

// Exact name match; the first of several equal names wins, and -1 means none.
int32_t PresetSubBank::findPreset(const std::string& presetName) const {
  for (int32_t i = 0; i < presetCount(); ++i)
    if (presets_[static_cast<std::size_t>(i)]->name() == presetName) return i;
  return -1;
}

int32_t PresetSubBank::addPreset(std::unique_ptr<PresetRecord> record, const std::string& bankPath, int32_t subBank,
                                 bool write, const FileContent& content) {
  if (!record) return 0;
  // The number is taken before the push, so with three presets the new one gets 3 and, when
  // written, folder I3.
  record->index = presetCount();
  PresetRecord* added = record.release();
  presets_.push_back(added);
  if (!write) return 0;
  const int32_t written = writePresetFolder(added->name(), bankPath, subBank, added->index, content);
  if (written != 0) {
    // The list never names a preset without its folder.
    presets_.pop_back();
    if (ownership_ == Ownership::OwnsRecords) delete added;
  }
  return written;
}

void PresetSubBank::addPresetReference(PresetRecord* record) {
  if (record != nullptr) presets_.push_back(record);
}

// For preset 4 the folder is I4 inside the sub-bank folder, filled by writePresetFiles through the
// callback.
int32_t PresetSubBank::writePresetFolder(const std::string& presetName, const std::string& bankPath, int32_t subBank,
                                         int32_t preset, const FileContent& content) const {
  return createFilledFolder(*settings_, subBankFolderPath(*settings_, bankPath, subBank), "I" + std::to_string(preset),
                            [&](const std::string& folder) {
                              return writePresetFiles(*settings_, folder, presetName, content);
                            });
}

int32_t PresetSubBank::writePresetFiles(const PresetFileSettings& settings, const std::string& folder,
                                        const std::string& presetName, const FileContent& content) {
  // The name file comes first; if it fails, Parametres is not written and that code is returned.
  const int32_t named =
      writeNameFile(settings, childPath(settings, folder, names::kPresetNameFile), presetName, NameFileForm::Plain);
  if (named != 0) return named;
  return writeFile(settings, childPath(settings, folder, names::kParameterFile), content);
}

int32_t PresetSubBank::deletePresetFolder(const std::string& bankPath, int32_t subBank, int32_t preset) const {
  // The whole folder or nothing of it (the file layer checks first): a
  // preset that cannot be removed stays as it was, name and sound.
  return lumo::presets::deleteFolder(*settings_, presetFolderPath(*settings_, bankPath, subBank, preset));
}

int32_t PresetSubBank::deletePreset(const std::string& bankPath, int32_t subBank, int32_t position) {
  if (position < 0 || position >= presetCount()) return 0;
  PresetRecord* removed = presets_[static_cast<std::size_t>(position)];
  // The entry leaves the list even when its folder cannot be deleted.
  presets_.erase(presets_.begin() + position);
  int32_t deleted = 0;
  // A sub-bank that only refers to records returns 0 without touching the disk.
  if (ownership_ == Ownership::OwnsRecords) {
    // The record's own folder: after a failed renumbering its number may
    // differ from its position, and a record whose folder is unknown (-1)
    // deletes none rather than a neighbour's.
    if (removed->index >= 0) deleted = deletePresetFolder(bankPath, subBank, removed->index);
    delete removed;
  }
  return deleted;
}

int32_t PresetSubBank::deleteAllPresets() {
  if (ownership_ == Ownership::OwnsRecords)
    for (PresetRecord* record : presets_) delete record;
  presets_.clear();
  return 0;
}

int32_t PresetSubBank::sortPresets(const std::string& bankPath, int32_t subBank) {
  // The sort is stable, so presets with equal names keep their relative order before renumbering.
  std::stable_sort(presets_.begin(), presets_.end(),
                   [](const PresetRecord* a, const PresetRecord* b) { return nameBefore(a->name(), b->name()); });
  return renumberPresetFolders(bankPath, subBank);
}

int32_t PresetSubBank::renumberPresetFolders(const std::string& bankPath, int32_t subBank) {
  std::vector<int32_t> numbers;
  // The records' old folder numbers, in the new list order, go to renumberFolders, and each record
  // then takes the value left at its position.
  for (const PresetRecord* record : presets_) numbers.push_back(record->index);
  const bool moved =
      renumberFolders(numbers, folderRenamesIn(*settings_, subBankFolderPath(*settings_, bankPath, subBank), 'I'));
  for (std::size_t p = 0; p < presets_.size(); ++p) presets_[p]->index = numbers[p];
  return moved ? 0 : -1;
}

}  // namespace lumo::presets
