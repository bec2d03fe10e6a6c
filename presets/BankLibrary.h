#pragma once
// The one preset library of the process, shared by every plug-in instance.
// This is the smallest working library: no real banks yet, only the synthetic
// "All" bank, listener bookkeeping and the queries the plug-in object makes.
// The folder tree, bank files and instance coordination replace it in place.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "presets/PresetTreeListener.h"

namespace lumo::presets {
class PresetFileSettings;
}
using lumo::presets::PresetFileSettings;

class BankLibrary {
 public:
  explicit BankLibrary(PresetFileSettings* settings);
  ~BankLibrary();
  BankLibrary(const BankLibrary&) = delete;
  BankLibrary& operator=(const BankLibrary&) = delete;

  void addListener(PresetTreeListener* listener);
  void removeListener(PresetTreeListener* listener);
  void forgetAll();
  void notifyBanksChanged();
  void notifySubBanksChanged();
  void notifyPresetsChanged();

  int32_t realBankCount() const { return 0; }
  int32_t bankCount() const { return realBankCount() + 1; }
  int32_t getSubBankCount(int32_t bank) const;
  int32_t getPresetCount(int32_t bank, int32_t subBank) const;
  const char* getBankName(int32_t bank) const;

  int32_t countRunningInstances() const { return 1; }
  int32_t repairLibraryFolders() { return 0; }

  PresetFileSettings* settings() const { return settings_; }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  PresetFileSettings* settings_;
  std::vector<PresetTreeListener*> listeners_;
};
