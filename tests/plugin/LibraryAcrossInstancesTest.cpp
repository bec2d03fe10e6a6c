// The plug-in among other users of the library: instances of one process
// share it and hear of each other's changes at once; another process's
// changes arrive at the editor's periodic synchronisation; entries that
// could not be read are reported once, without a box to close.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/LumoBrakVEdit.h"
#include "presets/PresetFileSettings.h"
#include "tests/plugin/PresetLibraryFixture.h"

namespace {

using Kind = lumo::presets::RecordingUserDialogs::Kind;

class LibraryAcrossInstancesTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  // A library as another process on the same data folder holds it.
  std::unique_ptr<BankLibrary> anotherProcess() { return std::make_unique<BankLibrary>(&otherSettings); }
  static void idle(LumoBrakV& plugin, int calls) {
    AEffect* effect = plugin.getAeffect();
    for (int k = 0; k < calls; ++k) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
  }

  lumo::presets::PresetFileSettings otherSettings = lumo::presets::makeInstrumentFileSettings();
};

TEST_F(LibraryAcrossInstancesTest, InstancesOfOneProcessFollowEachOthersChangesAtOnce) {
  buildLibrary();
  auto first = make();
  auto second = make();
  ASSERT_EQ(second->presetSession().selectPreset(1, 0, 0), 0);
  ASSERT_EQ(current(*second), "Pads/Lead/Glass");

  ASSERT_EQ(first->presetSession().selectPreset(0, 0, 0), 0);
  first->presetSession().saveAsNewBank();  // Default0 sorts between the factory bank Keys and Pads
  EXPECT_EQ(second->presetSession().bankCount(), 4);
  EXPECT_EQ(current(*second), "Pads/Lead/Glass");
  EXPECT_EQ(position(*second), "2,0,0") << "the position follows the names";
}

TEST_F(LibraryAcrossInstancesTest, AnotherProcesssChangeArrivesAtTheEditorsSync) {
  buildLibrary();
  auto other = anotherProcess();
  auto plugin = make();
  ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);

  std::string bank = "Strings", sub = "Ensemble", preset = "Warm";
  ASSERT_EQ(other->createBank(bank, sub, preset), 0);
  // The editor's first synchronisation comes with its second idle.
  idle(*plugin, 1);
  EXPECT_EQ(library().findBank("Strings"), -1) << "not before the sync";
  idle(*plugin, 1);
  EXPECT_GE(library().findBank("Strings"), 0);
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_EQ(plugin->presetSession().currentBankIndex(), library().findBank("Pads"));

  // And the other way round.
  plugin->presetSession().saveAsNewPreset(plugin->presetSession().currentBankIndex(), 0);
  ASSERT_EQ(other->syncWithOtherInstances(), 0);
  EXPECT_EQ(other->getPresetCount(other->findBank("Pads"), 0), 2);
}

TEST_F(LibraryAcrossInstancesTest, EntriesThatCannotBeReadArePostedOnce) {
  buildLibrary();
  auto other = anotherProcess();  // no repair while another process runs
  ASSERT_TRUE(tree.preset(0, 0, 1).getChildFile("NomInstrument").deleteFile());
  auto plugin = make();
  auto second = make();
  ASSERT_EQ(dialogs.shown().size(), 1u) << "the library is made, and reports, once";
  EXPECT_EQ(dialogs.shown()[0].kind, Kind::PostedWarning);
  EXPECT_EQ(dialogs.shown()[0].title, "Preset library");
  EXPECT_TRUE(dialogs.shown()[0].text.contains("save\\P0\\B0\\I1\\NomInstrument"));
  EXPECT_EQ(library().getPresetName(0, 0, 1), "Default_Preset");
}

}  // namespace
