#pragma once
// The one preset library of the process, shared by every plug-in instance:
// the ordered banks with their sub-banks and presets, mirrored one to one by
// the folder tree save\P<b>\B<s>\I<i>, plus the synthetic last bank "All"
// that gathers every preset by sub-bank name. Every change keeps folder
// numbers equal to list positions, keeps the lists in order, rebuilds "All"
// and tells the listeners.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/PresetBank.h"
#include "presets/PresetTreeListener.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
class PresetRecord;
class PresetSubBank;
}  // namespace lumo::presets
using lumo::presets::PresetFileSettings;

class BankLibrary {
 public:
  using PresetBank = lumo::presets::PresetBank;

  // Builds the lists from the folder tree and the "All" bank.
  explicit BankLibrary(PresetFileSettings* settings);
  ~BankLibrary();
  BankLibrary(const BankLibrary&) = delete;
  BankLibrary& operator=(const BankLibrary&) = delete;

  // ---- Listeners ----
  void addListener(PresetTreeListener* listener);
  void removeListener(PresetTreeListener* listener);
  // Drops every listener and releases the banks (the last instance is leaving).
  void forgetAll();
  void notifyBanksChanged();
  void notifySubBanksChanged();
  void notifyPresetsChanged();

  // ---- Queries (the "All" bank is index realBankCount()) ----
  int32_t realBankCount() const { return static_cast<int32_t>(banks_.size()); }
  int32_t bankCount() const { return realBankCount() + 1; }
  PresetBank* bankAt(int32_t bank) const;
  std::string getBankName(int32_t bank) const;
  int32_t getSubBankCount(int32_t bank) const;
  int32_t getPresetCount(int32_t bank, int32_t subBank) const;
  std::string getSubBankName(int32_t bank, int32_t subBank) const;
  std::string getPresetName(int32_t bank, int32_t subBank, int32_t preset) const;
  bool isUserBank(int32_t bank) const;
  int32_t findBank(const std::string& name) const;
  std::string bankFolderPath(int32_t bank) const;
  // The record at a position ("All" included), or null.
  lumo::presets::PresetRecord* presetRecordAt(int32_t bank, int32_t subBank, int32_t preset) const;
  size_t listenerCount() const { return listeners_.size(); }

  // ---- Changes: 0, or -1 when a named entry does not exist (nothing changes) ----
  // Name arguments hold the requested name and receive the final, unique one.
  [[nodiscard]] int32_t createBank(std::string& bankName, std::string& subBankName, std::string& presetName);
  [[nodiscard]] int32_t createSubBank(std::string& subBankName, std::string& presetName, int32_t bank);
  [[nodiscard]] int32_t createPreset(std::string& presetName, int32_t bank, int32_t subBank);
  [[nodiscard]] int32_t renameBank(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t renameSubBank(const std::string& name, int32_t bank, int32_t subBank);
  [[nodiscard]] int32_t renamePreset(const std::string& name, int32_t bank, int32_t subBank, int32_t preset);
  void deleteBank(int32_t bank);
  [[nodiscard]] int32_t deleteSubBank(int32_t bank, int32_t subBank);
  void deletePreset(int32_t bank, int32_t subBank, int32_t preset);
  // Appends a bank as the last real bank (its number becomes its position);
  // with `write` also creates its folder and name file.
  // With write, also creates its folder, and when that fails the entry goes
  // again; 0 or the file layer's code.
  [[nodiscard]] int32_t appendBank(std::unique_ptr<PresetBank> bank, bool write);
  int32_t sortBanks();
  void rebuildAllBank();

  // The Parametres file of an existing preset, opened for writing ("wb") or
  // reading; null when the entry or the file is not there.
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFileForWrite(int32_t bank, int32_t subBank, int32_t preset);
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFileForRead(int32_t bank, int32_t subBank, int32_t preset);

  [[nodiscard]] int32_t createBankFolder(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t writeBankNameFile(const std::string& name, int32_t bank);
  [[nodiscard]] int32_t writeSubBankNameFile(const std::string& name, int32_t bank, int32_t subBank);
  [[nodiscard]] int32_t writePresetNameFile(const std::string& name, int32_t bank, int32_t subBank, int32_t preset);

  // Rebuilds every list from the folder tree (the disk is the truth).
  void reloadFromTree();

  // ---- Other processes ----
  int32_t countRunningInstances() const { return 1; }
  void notifyOtherInstances();
  int32_t repairLibraryFolders() { return 0; }

  PresetFileSettings* settings() const { return settings_; }

 private:
  lumo::presets::PresetSubBank* subBankAt(int32_t bank, int32_t subBank) const;
  bool isRealBank(int32_t bank) const { return bank >= 0 && bank < realBankCount(); }
  [[nodiscard]] int32_t renumberBankFolders();
  [[nodiscard]] int32_t deleteBankFolder(int32_t bank);
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetFile(int32_t bank, int32_t subBank, int32_t preset,
                                                           const char* mode);
  // Makes the lists follow the disk again when a folder rename failed, then
  // rebuilds "All".
  void settle();
  // A folder operation that failed leaves the lists differing from the disk;
  // settle() then reads them back from the tree. Gives the result back.
  int32_t noteDiskResult(int32_t result) {
    if (result != 0) listsDifferFromDisk_ = true;
    return result;
  }

  PresetFileSettings* settings_;
  std::vector<std::unique_ptr<PresetBank>> banks_;
  std::vector<PresetTreeListener*> listeners_;
  PresetBank allBank_;
  bool listsDifferFromDisk_ = false;
};
