#pragma once
// One sub-bank of a bank: a name and an ordered list of presets, and the
// preset level of the folder tree (<bank path>\B<s>\I<i> with its files
// NomInstrument and Parametres). The record at list position p has index p
// and lives in folder I<p>. A sub-bank of the "All" bank only refers to
// records that real sub-banks own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presets/EntryIdentity.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetRecord.h"

namespace lumo::presets {

class PresetFileSettings;

class PresetSubBank {
 public:
  enum class Ownership { OwnsRecords, RefersOnly };

  explicit PresetSubBank(const PresetFileSettings* settings, Ownership ownership = Ownership::OwnsRecords);
  ~PresetSubBank();
  PresetSubBank(const PresetSubBank&) = delete;
  PresetSubBank& operator=(const PresetSubBank&) = delete;

  int32_t setName(const std::string& text);
  const std::string& name() const { return name_; }

  int32_t presetCount() const { return static_cast<int32_t>(presets_.size()); }
  PresetRecord* presetAt(int32_t i) const;
  int32_t findPreset(const std::string& presetName) const;

  // Takes the record, gives it the next position as its number and appends
  // it; with `write` also creates its folder whole, its "Parametres" written
  // by `content` (empty without), and when that fails the entry goes again.
  // Null does nothing. 0 or the folder-writing code.
  int32_t addPreset(std::unique_ptr<PresetRecord> record, const std::string& bankPath, int32_t subBank, bool write,
                    const FileContent& content = {});
  // Appends a record owned elsewhere, touching neither its number nor the disk.
  void addPresetReference(PresetRecord* record);

  // Creates I<i> whole with NomInstrument (the name, no NUL) and Parametres
  // (written by `content`, empty without).
  [[nodiscard]] int32_t writePresetFolder(const std::string& presetName, const std::string& bankPath, int32_t subBank,
                                          int32_t preset, const FileContent& content = {}) const;
  // Writes NomInstrument and Parametres into an existing preset folder.
  [[nodiscard]] static int32_t writePresetFiles(const PresetFileSettings& settings, const std::string& folder,
                                                const std::string& presetName, const FileContent& content);
  // Deletes NomInstrument, Parametres and the folder I<i> with anything left in it.
  [[nodiscard]] int32_t deletePresetFolder(const std::string& bankPath, int32_t subBank, int32_t preset) const;
  // Removes the record at p from the list and deletes its folder I<p>;
  // positions out of range do nothing. Renumbering is left to the caller.
  // Removes the entry (and, for records it owns, their folder); 0 or the file layer's code.
  [[nodiscard]] int32_t deletePreset(const std::string& bankPath, int32_t subBank, int32_t position);
  int32_t deleteAllPresets();

  // Stable sort by name, then renumbering. 0, or -1 when a folder could not
  // be renamed (the list then no longer matches the disk).
  [[nodiscard]] int32_t sortPresets(const std::string& bankPath, int32_t subBank);
  [[nodiscard]] int32_t renumberPresetFolders(const std::string& bankPath, int32_t subBank);

  // The sub-bank's folder number B<index>; -1 until its bank sets it.
  int32_t index = -1;
  // Its folder when the lists were read (PresetRecord::listedFolder).
  FolderIdentity listedFolder;

 private:
  const PresetFileSettings* settings_;
  Ownership ownership_;
  std::vector<PresetRecord*> presets_;
  std::string name_ = "SubBank?";
};

}  // namespace lumo::presets
