// The instrument's facade on the real plug-in: the learn window's range
// pseudo-parameters, the knob mode by host, the vocal pad's ids and the
// composite preset operations' guards and modified marks.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "platform/gui/AEffGUIEditor.h"
#include "presets/RecordingUserDialogs.h"
#include "presets/UserDialogs.h"
#include "tests/editor/support/EditorFixture.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

namespace lumo::editor::test {
namespace {

// A host that names itself.
struct NamedHost {
  static inline std::string vendor;
  static inline std::string product;
  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
      case audioMasterVersion: return 2400;
      case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), vendor.c_str()); return 1;
      case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), product.c_str()); return 1;
      default: return 0;
    }
  }
};

// The warning boxes among what the dialogs were asked to show.
using ShownBox = lumo::presets::RecordingUserDialogs::Shown;
std::vector<ShownBox> warningBoxes(const lumo::presets::RecordingUserDialogs& dialogs) {
  std::vector<ShownBox> boxes;
  for (const ShownBox& shown : dialogs.shown())
    if (shown.kind == lumo::presets::RecordingUserDialogs::Kind::Warning) boxes.push_back(shown);
  return boxes;
}

class InstrumentInterfaceTest : public EditorTest {
 protected:
  // The two bridge objects on the fixture's plug-in, without an editor.
  void link() {
    instrument = std::make_unique<LumoBrakVInterface>(&plugin->editorServices());
    instrument->setGuiInterface(&gui);
    gui.setInstrumentInterface(instrument.get());
    gui.setPresetModifListener(&marks);
  }
  LumoBrakVGuiInterface gui;
  ModifiedMarks marks;
  std::unique_ptr<LumoBrakVInterface> instrument;
};

TEST_F(InstrumentInterfaceTest, TheLearnRangePseudoParametersReachTheEditedAssignment) {
  link();
  instrument->startLearning(26);
  EXPECT_TRUE(instrument->isLearning());
  instrument->setParameter(LumoBrakVInterface::kLearnMinimumId, 0.2f);
  instrument->setParameter(LumoBrakVInterface::kLearnMaximumId, 0.8f);
  EXPECT_FLOAT_EQ(instrument->getParameter(LumoBrakVInterface::kLearnMinimumId), 0.2f);
  EXPECT_FLOAT_EQ(instrument->getParameter(LumoBrakVInterface::kLearnMaximumId), 0.8f);
  float value = -1.0f;
  bool flag = true;
  instrument->getParameterWithFlag(LumoBrakVInterface::kLearnMinimumId, &value, &flag);
  EXPECT_FLOAT_EQ(value, plugin->getParameter(LumoBrakVInterface::kLearnMinimumId));
  EXPECT_FALSE(flag);
  instrument->stopLearning();
  EXPECT_FALSE(instrument->isLearning());
}

TEST_F(InstrumentInterfaceTest, TheVocalPadsItemsMapToTheirParameters) {
  link();
  const int expected[] = {186, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 44, 45, 244};
  for (int item = 0; item < 14; ++item) EXPECT_EQ(instrument->parameterIdFor(item), expected[item]) << item;
  EXPECT_EQ(instrument->parameterIdFor(14), -1);
  EXPECT_EQ(instrument->parameterIdFor(-1), -1);
}

TEST_F(InstrumentInterfaceTest, ThePresetWalkStopsAtTheEndsWithoutMarkingAndTheLastUserBankStays) {
  link();
  plugin->presetSession().selectPresetInSubBank(0);
  ASSERT_EQ(plugin->presetSession().currentPresetIndex(), 0);
  instrument->selectPreviousPreset();
  EXPECT_EQ(plugin->presetSession().currentPresetIndex(), 0);
  EXPECT_EQ(marks.cleared, 0);
  const int presets = plugin->presetSession().cachedPresetCount();
  plugin->presetSession().selectPresetInSubBank(presets - 1);
  instrument->selectNextPreset();
  EXPECT_EQ(marks.cleared, 0);
  EXPECT_EQ(plugin->presetSession().currentPresetIndex(), presets - 1);
  const int banks = plugin->presetSession().bankCount();
  for (int b = 0; b < banks; ++b) instrument->deleteBankIfAllowed(b);
  bool userBankLeft = false;
  const lumo::plugin::PresetSession& session = plugin->presetSession();
  for (int b = 0; b < session.bankCount(); ++b) userBankLeft = userBankLeft || session.isUserBank(b);
  EXPECT_EQ(userBankLeft, [&] {
    for (int b = 0; b < banks; ++b) {
      if (session.isUserBank(b)) return true;
    }
    return false;
  }());
  instrument->saveAsNewPreset(session.currentBankIndex(), session.currentSubBankIndex());
  EXPECT_EQ(marks.cleared, 1) << "a library operation ends by clearing the mark";
}

// "Save" into a new slot whose entry cannot be stored stops there: nothing
// is written (the preset the failed save went back to included), the user is
// told once, and the sound stays marked as not saved.
TEST_F(InstrumentInterfaceTest, ASaveIntoANewSlotThatFailsWritesNothingAndKeepsTheMark) {
  link();
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs scoped(dialogs);
  lumo::plugin::PresetSession& session = plugin->presetSession();
  ASSERT_EQ(session.saveAsNewBank(), 0);  // a user bank of its own, current
  const int32_t bank = session.currentBankIndex(), subBank = session.currentSubBankIndex();
  ASSERT_TRUE(session.isUserBank(bank));
  plugin->setParameter(0, 0.9f);
  const lumo::testing::TreeContents before = lumo::testing::bankFolders(data);
  // The folder the new entry would go into is locked; the current preset's
  // own folder is not, so a save over it would go through.
  const lumo::testing::LibraryTree tree(data);
  const struct {
    const char* what;
    juce::File locked;
    int32_t subBank, preset;
  } slots[] = {{"new preset", tree.subBank(bank, subBank), subBank, plugin->presetSession().presetCount(bank, subBank)},
               {"new sub-bank", tree.bank(bank), plugin->presetSession().subBankCount(bank), 0}};
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.what);
    {
      const lumo::testing::LockedFolder lock(slot.locked);
      if (!lock.locked()) GTEST_SKIP() << "no way to lock a folder here";
      instrument->saveToSlot(bank, slot.subBank, slot.preset);
    }
    EXPECT_EQ(lumo::testing::bankFolders(data), before);
    EXPECT_EQ(marks.cleared, 0);
    EXPECT_EQ(dialogs.shown().size(), 1u);
    dialogs.forget();
  }
}

// "Save As" a new preset stores the sound once. Another host that removes
// the new preset right after it was made (once this host let the library
// go, as the tool bar hears the save is over) removes it for good: no
// second save makes it again.
TEST_F(InstrumentInterfaceTest, ASaveAsIntoANewSlotStoresTheSoundOnce) {
  link();
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs scoped(dialogs);
  lumo::plugin::PresetSession& session = plugin->presetSession();
  ASSERT_EQ(session.saveAsNewBank(), 0);  // a user bank of its own, current
  const int32_t bank = session.currentBankIndex(), subBank = session.currentSubBankIndex();
  lumo::testing::PeerProcess other(LUMO_PLUGIN_PEER);
  ASSERT_EQ(other.readLine(), "ready");
  struct RemovedWhenSaved : LumoBrakVPresetModifListener {
    lumo::testing::PeerProcess* other = nullptr;
    lumo::plugin::PresetSession* session = nullptr;
    std::string removed;
    void presetModified() override {}
    void presetUnmodified() override {
      if (other == nullptr || !removed.empty()) return;
      constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
      char names[3][kCapacity];
      session->copyCurrentNames(names[0], names[1], names[2]);
      removed = std::string(names[0]) + "/" + names[1] + "/" + names[2];
      EXPECT_EQ(other->ask("sync"), "synced");
      EXPECT_EQ(other->ask(std::string("delete ") + names[0] + " " + names[1] + " " + names[2]), "0");
    }
  } removing;
  removing.other = &other;
  removing.session = &session;
  gui.setPresetModifListener(&removing);
  plugin->setParameter(0, 0.9f);
  instrument->saveToSlot(bank, subBank, session.presetCount(bank, subBank));
  gui.setPresetModifListener(&marks);
  ASSERT_FALSE(removing.removed.empty()) << "the save as a new preset did not end";
  ASSERT_EQ(other.ask("sync"), "synced");
  const std::string entries = other.ask("entries");
  const std::string preset = removing.removed.substr(removing.removed.rfind('/') + 1);
  EXPECT_EQ(entries.find(" " + preset + " "), std::string::npos) << removing.removed << " came back: " << entries;
  EXPECT_TRUE(warningBoxes(dialogs).empty()) << warningBoxes(dialogs).front().text;
  other.send("quit");
  EXPECT_EQ(other.finish(), 0);
}

// The tool bar's export onto a disk that cannot hold the file (no block
// left) or cannot even make it (no inode left) says so in a box and leaves
// no file; with room again the same export stores it without a word.
TEST_F(InstrumentInterfaceTest, AnExportTheDiskCannotTakeIsToldAndLeavesNoFile) {
  link();
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs scoped(dialogs);
  const juce::File folder = data.file("exports");
  ASSERT_TRUE(folder.createDirectory());
  lumo::testing::SmallDisk disk(folder, 1 << 20, 64);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small disk here";
  const juce::File target = folder.getChildFile("Mine.lumobank");
  dialogs.fileToSave = target;
  const struct {
    const char* what;
    void (lumo::testing::SmallDisk::*fill)();
  } fills[] = {{"no block left", &lumo::testing::SmallDisk::fillBlocks},
               {"no inode left", &lumo::testing::SmallDisk::fillInodes}};
  for (const auto& fill : fills) {
    SCOPED_TRACE(fill.what);
    (disk.*fill.fill)();
    dialogs.forget();
    instrument->exportPreset();
    const std::vector<ShownBox> boxes = warningBoxes(dialogs);
    ASSERT_EQ(boxes.size(), 1u) << "the failed export said nothing";
    EXPECT_EQ(boxes[0].title, "Export failed");
    EXPECT_TRUE(boxes[0].text.contains("The preset could not be exported: the disk is full")) << boxes[0].text;
    EXPECT_FALSE(target.exists());
    disk.empty();
  }
  dialogs.forget();
  instrument->exportPreset();
  EXPECT_TRUE(target.existsAsFile());
  EXPECT_GT(target.getSize(), 0);
  for (const auto& shown : dialogs.shown())
    EXPECT_NE(shown.kind, lumo::presets::RecordingUserDialogs::Kind::Warning) << shown.text;
}

// An export to a file that cannot be made says why, in the user's terms:
// the folder chosen is not there, the name chosen is a folder's, or the
// file is read-only. Nothing is written anywhere.
TEST_F(InstrumentInterfaceTest, AnExportThatCannotMakeItsFileSaysWhy) {
  link();
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs scoped(dialogs);
  dialogs.confirmQuestions = true;  // "Replace" whatever is there
  const juce::File readOnly = data.file("Kept.lumobank");
  lumo::testing::writeBytes(readOnly, "kept");
  ASSERT_TRUE(readOnly.setReadOnly(true));
  const juce::File folder = data.file("Taken.lumobank");
  ASSERT_TRUE(folder.createDirectory());
  const struct {
    const char* what;
    juce::File chosen;
    const char* reason;
  } cases[] = {
      {"a folder that does not exist", data.file("Missing").getChildFile("Mine.lumobank"),
       "the folder chosen for the file does not exist."},
      {"the name of a folder", folder, "the chosen path is a folder, not a file."},
      {"a read-only file", readOnly,
       "the chosen file cannot be written (its folder is write-protected, or the file is read-only)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lumo::testing::TreeContents before = lumo::testing::treeContents(data.root(), data.root());
    dialogs.forget();
    dialogs.fileToSave = c.chosen;
    instrument->exportPreset();
    const std::vector<ShownBox> boxes = warningBoxes(dialogs);
    ASSERT_EQ(boxes.size(), 1u) << "the failed export said nothing";
    EXPECT_EQ(boxes[0].title, "Export failed");
    EXPECT_EQ(boxes[0].text, juce::String("The preset could not be exported: ") + c.reason);
    EXPECT_EQ(lumo::testing::treeContents(data.root(), data.root()), before);
  }
  readOnly.setReadOnly(false);
}

struct KnobModeCase {
  const char* vendor;
  const char* product;
  int hostMode;
  int expected;
};

class KnobModeByHost : public ::testing::TestWithParam<KnobModeCase> {};

TEST_P(KnobModeByHost, LinearInTheKnownHostsOtherwiseTheHostsChoice) {
  const KnobModeCase& c = GetParam();
  lumo::testing::TestDataFolder data;
  ::setenv("LUMO_DATA_DIR", data.path().c_str(), 1);
  NamedHost::vendor = c.vendor;
  NamedHost::product = c.product;
  std::unique_ptr<LumoBrakV> plugin(static_cast<LumoBrakV*>(createEffectInstance(&NamedHost::callback)));
  ASSERT_NE(plugin, nullptr);
  LumoBrakVInterface instrument(&plugin->editorServices());
  plugin->getEditor()->setKnobMode(c.hostMode);
  EXPECT_EQ(instrument.getKnobMode(), c.expected);
  plugin->getEditor()->setKnobMode(0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, KnobModeByHost,
                         ::testing::Values(KnobModeCase{"CorvaneAudioUnit", "Studio", 0, 2},  // our own wrapper
                                           KnobModeCase{"Somebody", "", 0, 2},  // a host naming no product
                                           KnobModeCase{"Somebody", "Studio", 0, 0},
                                           KnobModeCase{"Somebody", "Studio", 1, 1}));

}  // namespace
}  // namespace lumo::editor::test
