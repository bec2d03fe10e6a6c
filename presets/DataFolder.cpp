/*
 * Works out the root folder of the presets library and the preferences file inside it. At or below
 * the legacy OS major version it answers the registry install-folder value untouched; otherwise a
 * non-empty override variable wins, else the maker folder and the given sub-folder under the
 * shared data home, each created only when the caller asks. The helpers at the top turn
 * environment values into folders and create folders on request.
 */
#include "presets/DataFolder.h"

#include "platform/win/OsVersion.h"
#include "platform/win/Registry.h"
#include "presets/PresetFileSettings.h"

#include <cstdlib>

namespace lumo::presets {
namespace {

constexpr int kLastLegacyOsMajorVersion = 5;

// An environment value as a folder; relative values are taken from the
// current working directory, empty ones count as unset.
juce::File folderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(value));
}

void createWhenAsked(const juce::File& folder, FolderCreation creation) {
  // Existing folders are left alone; the result of createDirectory is not looked at, so a failure
  // shows up only in later file operations.
  if (creation == FolderCreation::CreateMissing && !folder.isDirectory()) folder.createDirectory();
}

}  // namespace

juce::File sharedDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values of XDG_DATA_HOME are invalid and ignored.
  if (xdg != nullptr && xdg[0] == '/') return juce::File(juce::String::fromUTF8(xdg));
  return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
      .getChildFile(".local")
      .getChildFile("share");
}

std::string locateDataFolder(const std::string& subFolder, const std::string& registryKey,
                             FolderCreation creation) {
  using platform::OsVersion;
  using platform::Registry;
  using platform::RegistryHive;

  // The legacy branch neither reads the override variable nor creates anything; a missing registry
  // value gives "".
  if (OsVersion::majorVersion() <= kLastLegacyOsMajorVersion)
    return Registry::readString(RegistryHive::LocalMachine, registryKey, kInstallDirValueName)
        .value_or(std::string());

  juce::File folder = folderFromEnvironment(kDataFolderOverrideVariable);
  // A default juce::File means the override was unset or empty; a set override is used as the
  // folder itself, with no maker folder or sub-folder added.
  if (folder == juce::File()) {
    const juce::File maker = sharedDataHome().getChildFile(product::kMakerFolder);
    createWhenAsked(maker, creation);
    folder = maker.getChildFile(juce::String::fromUTF8(subFolder.c_str()));
  }
  createWhenAsked(folder, creation);
  // Example: override unset, XDG_DATA_HOME=/x and sub-folder "save" give /x/<maker folder>/save,
  // with no trailing separator.
  return folder.getFullPathName().toStdString();
}

std::string getProductDataFolder(const std::string& subFolder, const std::string& registryKey) {
  return locateDataFolder(subFolder, registryKey, FolderCreation::CreateMissing);
}

juce::File preferencesFileIn(const std::string& dataFolder) {
  // A relative or empty path, such as the legacy rule's "", yields a default juce::File instead of
  // a file taken from the working directory.
  if (!juce::File::isAbsolutePath(juce::String::fromUTF8(dataFolder.c_str()))) return {};
  return juce::File(juce::String::fromUTF8(dataFolder.c_str()))
      .getChildFile(product::kPreferencesFileName);
}

}  // namespace lumo::presets
