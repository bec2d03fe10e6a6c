#pragma once
// The names the preset library and its files are built from: product folder,
// registry key, bank-file extension and dialog filter, the library and
// control-map folders, the path separator, the bookkeeping file names and the
// tag of the chunked files. Filled once by the plug-in, read-only afterwards.

#include <string>

namespace lumo::presets {

class PresetFileSettings {
 public:
  PresetFileSettings(const std::string& productFolder, const std::string& fileTag);

  void setRegistryInfo(const std::string& key, const std::string& notInstalledMessage);
  void setBankFileType(const std::string& extension, const std::string& filter);

  std::string registryKey() const { return registryKey_; }
  std::string notInstalledMessage() const { return notInstalledMessage_; }
  std::string productFolder() const { return productFolder_; }
  std::string bankFileExtension() const { return bankFileExtension_; }
  std::string bankFileFilter() const { return dialogFilter_; }
  std::string saveFolder() const { return saveFolder_; }
  std::string controlFolder() const { return controlFolder_; }
  std::string separator() const { return separator_; }
  std::string snapshotFileName() const { return snapshotFileName_; }
  std::string sessionFileName() const { return sessionFileName_; }
  std::string modifiedPrefix() const { return modifiedPrefix_; }
  std::string fileTag() const { return fileTag_; }

 private:
  std::string registryKey_;
  std::string notInstalledMessage_;
  std::string productFolder_;
  std::string bankFileExtension_;
  std::string dialogFilter_;
  std::string saveFolder_ = "save";
  std::string controlFolder_ = "control";
  std::string separator_ = "\\";
  std::string snapshotFileName_ = "ambt.dat";
  std::string sessionFileName_ = "session.dat";
  std::string modifiedPrefix_ = "modified";
  std::string fileTag_;
};

// The values this instrument fills its settings with.
namespace product {
constexpr const char* kProductFolder = "Lumo V2";
constexpr const char* kMakerFolder = "Corvane";
constexpr const char* kFileTag = "LUMO";
constexpr const char* kRegistryKey = "SOFTWARE\\Corvane\\Lumo V2";
constexpr const char* kNotInstalledMessage = "Your Lumo V2 is not correcty installed";
constexpr const char* kBankFileExtension = ".lumobank";
constexpr const char* kBankFileFilter = "Lumo Preset File (*.lumobank)|*.lumobank||";
constexpr const char* kPreferencesFileName = "Lumo.prefs";
}  // namespace product

// Settings filled the way every plug-in instance fills its own.
PresetFileSettings makeInstrumentFileSettings();

}  // namespace lumo::presets
