#pragma once
// The sound map's door onto a preset library on disk, without a plug-in:
// the library of a data folder, the instrument's parameter table and a
// program record of its own standing in for the live sound. The command-line
// map builder, the tests and the benchmarks build maps through it.

#include <memory>

#include "plugin/model/ParameterTable.h"
#include "presets/PresetFileSettings.h"
#include "plugin/api/ProcessLockImpl.h"
#include "soundmap/SoundMapSupportBase.h"

class LibrarySoundMapSupport : public SoundMapSupportBase {
 public:
  // Reads the library of the data folder the file layer resolves
  // ($LUMO_DATA_DIR or the instrument's own).
  LibrarySoundMapSupport();
  ~LibrarySoundMapSupport() override;

  ProgramRecord getCurrentProgram() override { return current_; }
  void setCurrentProgram(const ProgramRecord& record) override { current_ = record; }
  void notifyPresetChanged() override {}
  void closeSoundMap() override {}
  // Reads the preset into the stand-in sound; 0 on success, 1 otherwise.
  int32_t loadPresetAt(int32_t id) override;
  lumo::presets::PresetFileSettings* getPresetFileSettings() override { return &settings_; }
  ProcessLockImpl* getProcessLock() override { return &processLock_; }

  BankLibrary& library() { return *library_; }
  // Reads the folder tree again (after the library changed on disk).
  void reloadLibrary();

 protected:
  const lumo::plugin::ParameterTable& soundMapParameterTable() const override { return table_; }
  BankLibrary* soundMapLibrary() const override { return library_.get(); }
  void setLiveParameter(int index, float value) override { table_.setValue(index, value, current_); }

 private:
  lumo::presets::PresetFileSettings settings_;
  lumo::plugin::ParameterTable table_;
  std::unique_ptr<BankLibrary> library_;
  ProgramRecord current_;
  ProcessLockImpl processLock_;
};
