#pragma once
// The data folder: the root of presets ("save"), control maps ("control"),
// bank autoload ("autoload"), the library's bookkeeping files and
// "Lumo.prefs".
//
// Modern rule: $LUMO_DATA_DIR when set, else <shared data home>/Corvane/<sub-folder>,
// where the shared data home is $XDG_DATA_HOME (when absolute) or
// ~/.local/share. Legacy rule (OS major version 5 or below): the registry
// value "installdir" under HKEY_LOCAL_MACHINE\<registry key>, used as it is.

#include <juce_core/juce_core.h>

#include <string>

namespace lumo::presets {

constexpr const char* kDataFolderOverrideVariable = "LUMO_DATA_DIR";
constexpr const char* kInstallDirValueName = "installdir";

enum class FolderCreation { LeaveAsIs, CreateMissing };

// The folder that stands in for the system's common application data folder.
juce::File sharedDataHome();

// The data folder path (no trailing separator). With CreateMissing the
// folders of the modern rule are created when missing; failures are silent
// and later file operations report them. The legacy rule creates nothing and
// answers "" when the registry holds no value.
std::string locateDataFolder(const std::string& subFolder, const std::string& registryKey,
                             FolderCreation creation);

// The data folder of the product, creating it when missing.
std::string getProductDataFolder(const std::string& subFolder, const std::string& registryKey);

// "Lumo.prefs" in the given data folder.
juce::File preferencesFileIn(const std::string& dataFolder);

}  // namespace lumo::presets
