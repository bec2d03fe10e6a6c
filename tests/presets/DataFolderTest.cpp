// The data folder rule and the file settings: the override, the XDG data
// home, the home-folder fallback, and the legacy registry rule.

#include "tests/support/TestDataFolder.h"
#include "platform/win/OsVersion.h"
#include "platform/win/Registry.h"
#include "presets/CCPFileIO.h"
#include "presets/DataFolder.h"
#include "presets/PresetFileSettings.h"

#include <gtest/gtest.h>

namespace lumo::presets {
namespace {

using platform::OsVersion;
using platform::Registry;
using platform::RegistryHive;

// Sets or clears environment variables for one test and restores them.
class ScopedEnvironment {
 public:
  // Records the current value before changing it. The getenv result is copied into a string first
  // because a later setenv or unsetenv may invalidate that pointer.
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Restores in reverse order, so when one name is set twice, the earliest saved value (its
  // original) is written last and wins.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  // Pairs of a name and its prior value; nullopt means the variable was absent.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// TearDown undoes the static OS version override and the static registry contents, which outlive
// each test object.
class DataFolderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    OsVersion::resetMajorVersion();
    Registry::clear();
  }
  testing::TestDataFolder scratch;  // a temporary place to point the rules at
  // Declared after scratch, so it is destroyed first and the environment is restored before the
  // scratch folder goes.
  ScopedEnvironment environment;
};

TEST_F(DataFolderTest, OverrideFolderIsCreatedWhereItPoints) {
  // The override path is three levels deep and contains a space, so creating it requires every
  // missing parent.
  const juce::File target = scratch.file("deep/er/Lumo Data");
  environment.set("LUMO_DATA_DIR", target.getFullPathName().toStdString());

  // With LeaveAsIs the path is only computed and the folder must still be absent afterwards;
  // getProductDataFolder is the call that creates it.
  EXPECT_EQ(locateDataFolder("Lumo V2", "", FolderCreation::LeaveAsIs), target.getFullPathName().toStdString());
  EXPECT_FALSE(target.exists());
  EXPECT_EQ(getProductDataFolder("Lumo V2", product::kRegistryKey), target.getFullPathName().toStdString());
  EXPECT_TRUE(target.isDirectory());
  // The preferences file is the fixed name Lumo.prefs, directly inside the folder given.
  EXPECT_EQ(preferencesFileIn(target.getFullPathName().toStdString()), target.getChildFile("Lumo.prefs"));

  // The file layer works there without creating anything itself.
  auto file = CCPFileIO::create(nullptr);
  std::string folder;
  // getDataFolder reports the same override path, and createFolder builds save/P0 beneath it, so
  // relative names resolve there.
  file->getDataFolder(folder);
  EXPECT_EQ(folder, target.getFullPathName().toStdString());
  EXPECT_EQ(file->createFolder("save", "P0"), 0);
  EXPECT_TRUE(target.getChildFile("save/P0").isDirectory());
}

TEST_F(DataFolderTest, XdgDataHomeThenHomeFolder) {
  environment.set("LUMO_DATA_DIR", std::nullopt);
  environment.set("XDG_DATA_HOME", scratch.file("xdg").getFullPathName().toStdString());
  // The expected folder is XDG_DATA_HOME, then the vendor folder, then the product name.
  const juce::File fromXdg = scratch.file("xdg/Corvane/Lumo V2");
  EXPECT_EQ(getProductDataFolder("Lumo V2", ""), fromXdg.getFullPathName().toStdString());
  EXPECT_TRUE(fromXdg.isDirectory());
  // A second call changes nothing.
  EXPECT_EQ(getProductDataFolder("Lumo V2", ""), fromXdg.getFullPathName().toStdString());

  // Once HOME is set, an unset XDG_DATA_HOME and a relative one both fall back to
  // HOME/.local/share with the same vendor and product folders.
  environment.set("HOME", scratch.file("home").getFullPathName().toStdString());
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>("relative/ignored")}) {
    environment.set("XDG_DATA_HOME", xdg);
    const juce::File fromHome = scratch.file("home/.local/share/Corvane/Lumo V2");
    EXPECT_EQ(getProductDataFolder("Lumo V2", ""), fromHome.getFullPathName().toStdString());
    EXPECT_TRUE(fromHome.isDirectory());
  }
}

TEST_F(DataFolderTest, LegacySystemsReadTheRegistryAndCreateNothing) {
  // Major version 5 selects the registry rule, which takes the folder from an InstallDir value and
  // never creates it.
  OsVersion::overrideMajorVersion(5);
  const PresetFileSettings settings = makeInstrumentFileSettings();
  auto file = CCPFileIO::create(&settings);

  // No registry value: an empty folder text, and relative paths fail.
  EXPECT_EQ(getProductDataFolder("Lumo V2", settings.registryKey()), "");
  // With no folder known, relative opens return -1 and deleteFolder returns -21.
  EXPECT_EQ(file->openInDataFolder("Lumo.prefs", "w"), -1);
  EXPECT_EQ(file->deleteFolder("save"), -21);

  const juce::File installed = scratch.file("installed");
  // The key is written in a different letter case from settings.registryKey(), so the lookup must
  // ignore case to find it.
  Registry::writeString(RegistryHive::LocalMachine, "software\\corvane\\LUMO V2", "InstallDir",
                        installed.getFullPathName().toStdString());
  EXPECT_EQ(getProductDataFolder("Lumo V2", settings.registryKey()), installed.getFullPathName().toStdString());
  EXPECT_FALSE(installed.exists());

  // The folder is made by the test itself; only then can the preferences file be written into it.
  installed.createDirectory();
  EXPECT_EQ(file->openInDataFolder("Lumo.prefs", "w"), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_TRUE(installed.getChildFile("Lumo.prefs").existsAsFile());

  // From major version 6 the environment rule applies again, which here yields the scratch folder.
  OsVersion::overrideMajorVersion(6);
  EXPECT_EQ(getProductDataFolder("Lumo V2", settings.registryKey()), scratch.path());
}

TEST(PresetFileSettingsTest, InstrumentSettingsHoldTheFixedNames) {
  // Checks, byte for byte, every fixed name the instrument settings return, including the
  // backslash separator.
  const PresetFileSettings settings = makeInstrumentFileSettings();
  EXPECT_EQ(settings.productFolder(), "Lumo V2");
  EXPECT_EQ(settings.fileTag(), "LUMO");
  EXPECT_EQ(settings.registryKey(), "SOFTWARE\\Corvane\\Lumo V2");
  EXPECT_EQ(settings.notInstalledMessage(), "Your Lumo V2 is not correcty installed");
  EXPECT_EQ(settings.bankFileExtension(), ".lumobank");
  EXPECT_EQ(settings.bankFileFilter(), "Lumo Preset File (*.lumobank)|*.lumobank||");
  EXPECT_EQ(settings.saveFolder(), "save");
  EXPECT_EQ(settings.controlFolder(), "control");
  EXPECT_EQ(settings.separator(), "\\");
  EXPECT_EQ(settings.snapshotFileName(), "ambt.dat");
  EXPECT_EQ(settings.sessionFileName(), "session.dat");
  EXPECT_EQ(settings.modifiedPrefix(), "modified");

  // Settings built from just a product and a tag leave the registry key and the bank extension
  // empty.
  const PresetFileSettings bare("Product", "TAG1");
  EXPECT_EQ(bare.registryKey(), "");
  EXPECT_EQ(bare.bankFileExtension(), "");
}

TEST(RegistryStandInTest, ValuesByHiveKeyAndNameIgnoringCase) {
  // Keys match across letter case, across / and \, and with a trailing separator, but a value in
  // one hive is not visible in another.
  Registry::writeString(RegistryHive::LocalMachine, "SOFTWARE\\A\\", "installdir", "/x");
  EXPECT_EQ(Registry::readString(RegistryHive::LocalMachine, "software/a", "INSTALLDIR"), "/x");
  EXPECT_FALSE(Registry::readString(RegistryHive::CurrentUser, "SOFTWARE\\A", "installdir"));
  EXPECT_TRUE(Registry::deleteValue(RegistryHive::LocalMachine, "SOFTWARE\\A", "installdir"));
  EXPECT_FALSE(Registry::readString(RegistryHive::LocalMachine, "SOFTWARE\\A", "installdir"));
  // Without an override the version reads as the modern major version, so the registry rule stays
  // off by default.
  EXPECT_EQ(OsVersion::majorVersion(), platform::kModernOsMajorVersion);
}

}  // namespace
}  // namespace lumo::presets
