/*
 * Holds the names the library is built from. The constructor takes the product folder and file
 * tag, and two setters fill the registry and bank-file pairs. makeInstrumentFileSettings applies
 * this product's constants to produce a complete set.
 */
#include "presets/PresetFileSettings.h"

namespace lumo::presets {

PresetFileSettings::PresetFileSettings(const std::string& productFolder, const std::string& fileTag)
    : productFolder_(productFolder), fileTag_(fileTag) {}

void PresetFileSettings::setRegistryInfo(const std::string& key,
                                         const std::string& notInstalledMessage) {
  registryKey_ = key;
  notInstalledMessage_ = notInstalledMessage;
}

void PresetFileSettings::setBankFileType(const std::string& extension, const std::string& filter) {
  bankFileExtension_ = extension;
  dialogFilter_ = filter;
}

// Returned by value: each call builds a fresh set from the same product constants.
PresetFileSettings makeInstrumentFileSettings() {
  PresetFileSettings settings(product::kProductFolder, product::kFileTag);
  settings.setRegistryInfo(product::kRegistryKey, product::kNotInstalledMessage);
  settings.setBankFileType(product::kBankFileExtension, product::kBankFileFilter);
  return settings;
}

}  // namespace lumo::presets
