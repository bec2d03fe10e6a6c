// The plug-in's preset operations on a real library folder tree: start-up
// loads, selection with wrapping, load and save (with the name rules),
// deletion, export and import, the autoload folder, and presets carried from
// one instance to another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/MidiEventList.h"

namespace {

using lumo::plugin::ProgramRecord;
using lumo::presets::CCPFileIO;
using lumo::testing::bankFile;
using lumo::testing::chunk;
using lumo::testing::FakeHost;
using lumo::testing::LibraryTree;

class PresetOperationsTest : public lumo::testing::PresetLibraryPluginTest {};

TEST_F(PresetOperationsTest, AnEmptyLibraryStartsWithTheDefaultTreeAndAUsableSound) {
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  ProgramRecord defaults{};
  std::memset(&defaults, 0, sizeof defaults);
  defaults.setDefaults();
  EXPECT_EQ(plugin->currentRecord()->volume, defaults.volume);
  EXPECT_GT(plugin->currentRecord()->volume, 0.0f);
  EXPECT_EQ(plugin->liveProgram().freqEcoutValue(), 0);
  // The start's repair gives an empty "save" one default bank; the sound
  // comes from its empty preset file.
  EXPECT_EQ(plugin->presetSession().bankCount(), 2);
  EXPECT_EQ(plugin->presetSession().currentBankIndex(), 1);  // "All"
  EXPECT_EQ(current(*plugin), "All/Default_SubBank/Default_Preset");
  EXPECT_EQ(tree.bankName(0), "Default_Bank");
}

TEST_F(PresetOperationsTest, StartUpLoadsTheAllBankPosition) {
  buildLibrary();
  auto plugin = make();
  // "All" has the sub-banks Bass and Lead; sub-bank 1 (Lead) holds Saw and
  // Glass, and preset 69 wraps to 0.
  EXPECT_EQ(position(*plugin), "2,1,0");
  EXPECT_EQ(current(*plugin), "All/Lead/Saw");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.3f);
  EXPECT_EQ(plugin->liveProgram().freqEcoutValue(), 0);
  EXPECT_FLOAT_EQ(plugin->currentRecord()->bankPosition, 2.0f / 3.0f);
}

// A new instance reads the library's first preset and then its start-up
// preset but sends only the sound it ends with to its engine. That holds as
// long as a load leaves no trace of the sound it replaces: after a preset
// wide apart from the start-up one, or a plain one, the start-up preset
// plays the same, bit for bit. (Each sound sent draws the voices' drift and
// spread anew from the engine's chaotic sequence: only sounds sent as often
// compare bit for bit.)
TEST_F(PresetOperationsTest, AStartSendsTheStartUpSoundAsAnyLoadWould) {
  tree.addBank(0, "Keys", true);
  tree.addSubBank(0, 0, "Bass");
  tree.addPreset(0, 0, 0, "Wide",
                 "ON_CHORUS 1\nTYPE_CHORUS 1\nON_DELAI 1\nDRY_WET_DELAI 0.6\nSYNC_DELAI 1\nSOFT_DIST 1\n"
                 "WAVE_OSC1 0.9\nON_OSC3 1\nLFO_SYNC 1\nARP_MODE 0.5\nON_FORMANT_FILTER 1\nPOLY_ON 1\n"
                 "MODULATION01_OUTPUT 5\nMODULATION01_INPUT 3\nMODULATION01_AMOUNT 0.9\n"
                 "MODULATION02_OUTPUT 9\nMODULATION02_INPUT 1\nMODULATION02_AMOUNT 0.1\n");
  tree.addPreset(0, 0, 1, "Plain", "");
  tree.addSubBank(0, 1, "Lead");
  tree.addPreset(0, 1, 0, "Start",
                 "VOLUME 0.4\nWAVE_OSC2 0.2\nON_DELAI 1\nDRY_WET_DELAI 0.3\nSPEED_DELAI_LEFT 0.2\n"
                 "MODULATION02_OUTPUT 7\nMODULATION02_INPUT 2\nMODULATION02_AMOUNT 0.8\n");
  auto play = [](LumoBrakV& plugin) {
    lumo::testing::MidiEventList notes;
    notes.add(0, 0x90, 48, 100);
    notes.add(100, 0x90, 55, 90);
    notes.add(3000, 0x80, 48, 0);
    plugin.processEvents(notes.get());
    std::vector<float> heard, left(512), right(512);
    for (int block = 0; block < 40; ++block) {
      float* outs[2] = {left.data(), right.data()};
      plugin.processReplacing(nullptr, outs, 512);
      heard.insert(heard.end(), left.begin(), left.end());
      heard.insert(heard.end(), right.begin(), right.end());
    }
    return heard;
  };
  // Started, then loading one preset and the start-up preset again.
  auto startedThen = [&](int before) {
    auto plugin = make();
    EXPECT_NE(plugin, nullptr);
    EXPECT_EQ(current(*plugin), "All/Lead/Start");
    plugin->setSampleRate(44100.0f);
    EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, before), 0);
    EXPECT_EQ(plugin->presetSession().selectPreset(1, 1, 0), 0);  // "All", Lead, Start
    EXPECT_EQ(current(*plugin), "All/Lead/Start");
    return plugin;
  };
  auto started = make();
  ASSERT_NE(started, nullptr);
  started->setSampleRate(44100.0f);
  auto afterWide = startedThen(0);
  auto afterPlain = startedThen(1);
  EXPECT_EQ(std::memcmp(started->currentRecord(), afterWide->currentRecord(), sizeof(ProgramRecord)), 0);
  EXPECT_EQ(std::memcmp(started->currentRecord(), afterPlain->currentRecord(), sizeof(ProgramRecord)), 0);

  const std::vector<float> heard = play(*started), heardAfterWide = play(*afterWide);
  EXPECT_EQ(heardAfterWide, play(*afterPlain));
  // The start's own sound differs from the reloaded one by its voices' draws alone.
  double energy = 0.0, difference = 0.0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    energy += double(heard[i]) * heard[i];
    difference += double(heard[i] - heardAfterWide[i]) * (heard[i] - heardAfterWide[i]);
  }
  EXPECT_GT(energy, 1.0);
  EXPECT_LT(difference, 0.1 * energy);
}

TEST_F(PresetOperationsTest, SelectionWrapsAndLoads) {
  buildLibrary();
  auto plugin = make();
  EXPECT_EQ(plugin->presetSession().selectPreset(-1, -1, -1), 0);
  EXPECT_EQ(position(*plugin), "2,1,1");  // "All", Lead, Glass
  EXPECT_EQ(current(*plugin), "All/Lead/Glass");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->tune, 0.75f);

  plugin->presetSession().selectBank(plugin->presetSession().cachedBankCount());  // wraps to bank 0
  EXPECT_EQ(plugin->presetSession().currentBankIndex(), 0);
  plugin->presetSession().selectSubBank(0);
  plugin->presetSession().selectPresetInSubBank(-1);
  EXPECT_EQ(current(*plugin), "Keys/Bass/Sub");
  plugin->presetSession().selectPresetInSubBank(2);
  EXPECT_EQ(current(*plugin), "Keys/Bass/Deep");
  EXPECT_EQ(plugin->liveProgram().freqEcoutValue(), 7);
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.1f);

  char name[lumo::plugin::PresetSession::kNameCopySize];
  plugin->presetSession().copyPresetName(name, 1, -1, -1);
  EXPECT_STREQ(name, "Sub");
}

// A load silences the audio only for the swap of the record, and the host
// hears of the new program once every lock of ours is free again.
TEST_F(PresetOperationsTest, TheHostHearsOfALoadWithNoLockOfOursHeld) {
  buildLibrary();
  auto plugin = make();
  locksHeldAtDisplayUpdates.clear();
  EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
  EXPECT_EQ(plugin->presetSession().loadPresetText(), 0);
  plugin->presetSession().selectPresetInSubBank(1);
  EXPECT_EQ(locksHeldAtDisplayUpdates, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(plugin->liveProgram().processLock().isProcessLocked());
}

TEST_F(PresetOperationsTest, LongNamesAreCutInCopies) {
  buildLibrary();
  const std::string longName(40, 'x');
  tree.addPreset(0, 0, 2, longName);
  auto plugin = make();
  char name[lumo::plugin::PresetSession::kNameCopySize];
  plugin->presetSession().copyPresetName(name, 2, 0, 0);
  EXPECT_EQ(std::string(name), longName.substr(0, 31));
}

TEST_F(PresetOperationsTest, AFailedLoadKeepsTheSound) {
  buildLibrary();
  auto plugin = make();
  plugin->presetSession().selectPreset(1, 0, 0);
  const ProgramRecord before = *plugin->currentRecord();
  tree.preset(1, 0, 0).getChildFile("Parametres").deleteFile();
  EXPECT_EQ(plugin->presetSession().loadPresetText(), 1);
  EXPECT_EQ(std::memcmp(plugin->currentRecord(), &before, sizeof before), 0);
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
}

TEST_F(PresetOperationsTest, SavingRenamesByTheCurrentNamesAndKeepsThePosition) {
  buildLibrary();
  auto plugin = make();
  plugin->presetSession().selectPreset(0, 0, 1);  // Keys/Bass/Sub
  plugin->setParameter(0, 0.66f);
  plugin->presetSession().setCurrentNames("Keys", "Bass", "Alpha");
  EXPECT_EQ(plugin->presetSession().savePresetText(), 0);
  EXPECT_EQ(current(*plugin), "Keys/Bass/Alpha");
  EXPECT_EQ(position(*plugin), "0,0,0");  // Alpha sorts before Deep
  EXPECT_EQ(tree.presetName(0, 0, 0), std::string("Alpha\0", 6));
  EXPECT_EQ(tree.bankName(0), std::string("Keys FACTORY\0", 13));
  const std::string text = tree.parameters(0, 0, 0);
  EXPECT_EQ(text.rfind("Nom du fichier      : Keys\nNom de la banque    : Bass\nNom de l'instrument : Alpha\n", 0),
            0u);
  EXPECT_NE(text.find("VOLUME 6.600000e-01\n"), std::string::npos);
  EXPECT_EQ(tree.parameters(0, 0, 1), "VOLUME 0.1\nPARAM_FREQ_ECOUT 7\n");  // Deep untouched
}

TEST_F(PresetOperationsTest, SavingInAllWritesTheRealPreset) {
  buildLibrary();
  auto plugin = make();
  plugin->presetSession().selectPreset(2, 1, 1);  // All/Lead/Glass, really Pads/Lead/Glass
  plugin->setParameter(0, 0.9f);
  EXPECT_EQ(plugin->presetSession().savePresetText(), 0);
  EXPECT_EQ(tree.bankName(1), "Pads");  // no bank rename
  const std::string text = tree.parameters(1, 0, 0);
  EXPECT_EQ(text.rfind("Nom du fichier      : Pads\n", 0), 0u);
  EXPECT_NE(text.find("VOLUME 9.000000e-01\n"), std::string::npos);
  EXPECT_EQ(current(*plugin), "All/Lead/Glass");
}

TEST_F(PresetOperationsTest, SaveAsNewBankMakesDefaultNames) {
  buildLibrary();
  tree.addBank(2, "Default0");
  tree.addSubBank(2, 0, "S");
  tree.addPreset(2, 0, 0, "P");
  auto plugin = make();
  plugin->presetSession().selectPreset(0, 0, 0);
  plugin->presetSession().saveAsNewBank();
  EXPECT_EQ(current(*plugin), "Default1/Default0/Default0");
  EXPECT_EQ(library().getBankName(plugin->presetSession().currentBankIndex()), "Default1");
  const int32_t newBank = plugin->presetSession().currentBankIndex();
  EXPECT_NE(tree.parameters(newBank, 0, 0).find("VOLUME 1.000000e-01\n"), std::string::npos);

  plugin->presetSession().saveAsNewPreset(plugin->presetSession().currentBankIndex(), 0);
  EXPECT_EQ(current(*plugin), "Default1/Default0/Default1");
  EXPECT_EQ(library().getPresetCount(plugin->presetSession().currentBankIndex(), 0), 2);
}

TEST_F(PresetOperationsTest, ASaveWhoseFolderCannotBeMadeWritesNothing) {
  buildLibrary();
  const std::string before[] = {tree.parameters(0, 0, 0), tree.parameters(0, 0, 1), tree.parameters(0, 1, 0),
                                tree.parameters(1, 0, 0)};
  auto plugin = make();
  // Where a new bank's folder must go; put there after the start, whose
  // repair would remove a stray file.
  lumo::testing::writeBytes(tree.bank(2), "in the way");
  plugin->presetSession().selectPreset(1, 0, 0);  // Pads/Lead/Glass
  plugin->currentRecord()->volume = 0.9f;
  plugin->presetSession().saveAsNewBank();
  EXPECT_EQ(library().realBankCount(), 2) << "no bank without its folder";
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_EQ(position(*plugin), "1,0,0");
  const std::string after[] = {tree.parameters(0, 0, 0), tree.parameters(0, 0, 1), tree.parameters(0, 1, 0),
                               tree.parameters(1, 0, 0)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << "preset file " << i;
  EXPECT_EQ(tree.bankName(0), "Keys FACTORY");
  EXPECT_EQ(tree.bankName(1), "Pads");
}

TEST_F(PresetOperationsTest, DeletingTheCurrentBankLoadsTheFirstPreset) {
  buildLibrary();
  auto plugin = make();
  plugin->presetSession().selectPreset(1, 0, 0);  // Pads/Lead/Glass
  plugin->presetSession().deleteBank(0);          // another bank: stay on Glass
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_EQ(position(*plugin), "0,0,0");
  // The current bank, and the last: the default bank takes its place, and
  // its preset is loaded.
  plugin->presetSession().deleteBank(0);
  EXPECT_EQ(library().realBankCount(), 1);
  EXPECT_EQ(position(*plugin), "0,0,0");
  EXPECT_EQ(current(*plugin), "Default_Bank/Default_SubBank/Default_Preset");
  EXPECT_EQ(tree.bankName(0), "Default_Bank");
  EXPECT_EQ(tree.parameters(0, 0, 0), "");
  EXPECT_FALSE(tree.bank(1).exists());
}

TEST_F(PresetOperationsTest, ImportGivesUniqueNamesAndFailuresChangeNothing) {
  buildLibrary();
  auto plugin = make();
  for (const char* expected : {"Pads0", "Pads1"}) {
    lumo::testing::writeBytes(data.file("in.lumobank"), bankFile("Pads"));
    auto file = openInData("in.lumobank", "rb");
    EXPECT_EQ(plugin->presetSession().importBankFile(file.get()), 0);
    EXPECT_GE(library().findBank(expected), 0);
  }
  EXPECT_EQ(library().realBankCount(), 4);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(tree.bankName(b).substr(0, 4), library().getBankName(b).substr(0, 4));

  lumo::testing::writeBytes(data.file("bad.lumobank"), bankFile("Evil").substr(0, 40));
  auto bad = openInData("bad.lumobank", "rb");
  EXPECT_EQ(plugin->presetSession().importBankFile(bad.get()), 1);
  EXPECT_EQ(plugin->presetSession().importBankFile(nullptr), 1);
  EXPECT_EQ(library().realBankCount(), 4);
  EXPECT_FALSE(tree.bank(4).exists());
  EXPECT_EQ(current(*plugin), "All/Lead/Saw");  // the position is found again, nothing reloaded
}

TEST_F(PresetOperationsTest, ExportedBankImportsIntoAnEmptyLibraryWithTheSameSounds) {
  buildLibrary();
  std::string exported;
  ProgramRecord saw{};
  {
    auto plugin = make();
    plugin->presetSession().selectPreset(0, 1, 0);  // Keys/Lead/Saw
    saw = *plugin->currentRecord();
    auto file = openInData("keys.lumobank", "wb");
    EXPECT_EQ(plugin->presetSession().exportBank(file.get()), 0);
    file->close();
    EXPECT_EQ(plugin->presetSession().exportBank(nullptr), 1);
    exported = lumo::testing::readBytes(data.file("keys.lumobank"));
  }
  data.file("save").deleteRecursively();
  auto plugin = make();
  ASSERT_EQ(library().realBankCount(), 1);  // the default bank the start made
  lumo::testing::writeBytes(data.file("keys.lumobank"), exported);
  auto file = openInData("keys.lumobank", "rb");
  ASSERT_EQ(plugin->presetSession().importBankFile(file.get()), 0);
  ASSERT_EQ(library().realBankCount(), 2);
  const int32_t keys = library().findBank("Keys");
  ASSERT_GE(keys, 0);
  EXPECT_TRUE(library().isUserBank(keys));  // imported banks are user banks
  EXPECT_EQ(library().getPresetName(keys, 0, 1), "Sub");
  EXPECT_EQ(plugin->presetSession().selectPreset(keys, 1, 0), 0);
  EXPECT_EQ(current(*plugin), "Keys/Lead/Saw");
  const lumo::plugin::ParameterTable& table = plugin->parameterTable();
  for (const auto& d : table) {
    if (d.curveData || (d.index >= 120 && d.index <= 122)) continue;
    EXPECT_EQ(table.getValue(d.index, *plugin->currentRecord()), table.getValue(d.index, saw)) << d.index;
  }
}

TEST_F(PresetOperationsTest, APresetSavedByOneInstanceSoundsTheSameInAnother) {
  ProgramRecord saved{};
  int32_t savedFreqEcout = 0;
  {
    auto first = make();
    for (int i = 0; i < 48; ++i) first->setParameter(i, 0.01f * float(i) + 0.003f);
    for (int k = 0; k < 384; ++k) first->currentRecord()->curves[2].points[k] = float(k) / 384.0f;
    first->presetSession().saveAsNewBank();
    saved = *first->currentRecord();
    saved.upgradeLfoWave();  // every load derives the newer LFO wave
    savedFreqEcout = first->liveProgram().freqEcoutValue();
  }
  auto second = make();
  ASSERT_EQ(second->presetSession().selectPreset(0, 0, 0), 0);
  EXPECT_EQ(current(*second), "Default0/Default0/Default0");
  const ProgramRecord& loaded = *second->currentRecord();
  const lumo::plugin::ParameterTable& table = second->parameterTable();
  for (const auto& d : table) {
    if (d.curveData || (d.index >= 120 && d.index <= 122)) continue;
    EXPECT_NEAR(table.getValue(d.index, loaded), table.getValue(d.index, saved), 1e-6f) << d.index;
  }
  for (int k = 0; k < 384; ++k) ASSERT_NEAR(loaded.curves[2].points[k], saved.curves[2].points[k], 1e-6f);
  EXPECT_EQ(second->liveProgram().freqEcoutValue(), savedFreqEcout);
}

TEST_F(PresetOperationsTest, AutoloadImportsFilesNamingNoBank) {
  buildLibrary();
  const juce::File autoload = data.file("autoload");
  lumo::testing::writeBytes(autoload.getChildFile("Pads.lumobank"), bankFile("Other"));
  lumo::testing::writeBytes(autoload.getChildFile("A.lumobank"), bankFile("B"));
  lumo::testing::writeBytes(autoload.getChildFile("B.lumobank"), bankFile("FromB"));
  lumo::testing::writeBytes(autoload.getChildFile("New.lumobank"), bankFile("Pads"));
  lumo::testing::writeBytes(autoload.getChildFile("Skip.txt"), bankFile("Txt"));
  autoload.getChildFile("Sub.lumobank").createDirectory();
  {
    auto plugin = make();
    EXPECT_GE(library().findBank("B"), 0);
    EXPECT_EQ(library().findBank("FromB"), -1);   // B.lumobank names a bank by then
    EXPECT_EQ(library().findBank("Other"), -1);   // a bank Pads exists
    EXPECT_GE(library().findBank("Pads0"), 0);    // New.lumobank holds Pads
    EXPECT_EQ(library().findBank("Txt"), -1);
    EXPECT_EQ(library().realBankCount(), 4);
  }
  {
    // A and New name no bank, but they came in already: nothing comes in again.
    auto again = make();
    EXPECT_EQ(library().findBank("Pads1"), -1);
    EXPECT_EQ(library().findBank("B0"), -1);
    EXPECT_EQ(library().realBankCount(), 4);
    EXPECT_TRUE(autoload.getChildFile("New.lumobank").existsAsFile());
  }
  // A file changed since comes in once more.
  lumo::testing::writeBytes(autoload.getChildFile("New.lumobank"), bankFile("Pads", "Changed"));
  auto changed = make();
  EXPECT_GE(library().findBank("Pads1"), 0);
  EXPECT_EQ(library().realBankCount(), 5);
}

// An autoload folder this program may not write (made read-only, or shared
// from elsewhere): each bank file comes in once, at the first start, or,
// where not even the data folder can keep the list of the files imported
// already, not at all, and the user is told why (without a box to close).
TEST_F(PresetOperationsTest, AnAutoloadFolderThatCannotBeWrittenBringsEachFileInOnceOrSaysWhy) {
  struct Case {
    const char* what;
    bool listBesideBlocked;  // a folder stands where the data folder's list would go
    int banksAfter;          // the library's two banks, and the one imported
    int boxes;               // told at each start
  };
  const Case cases[] = {{"the folder read-only", false, 3, 0}, {"no list can be written", true, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::testing::TestDataFolder caseData;
    lumo::testing::LibraryTree caseTree(caseData);
    caseTree.addBank(0, "Bass");
    caseTree.addSubBank(0, 0, "Low");
    caseTree.addPreset(0, 0, 0, "Sub", "VOLUME 0.5\n");
    caseTree.addBank(1, "Keys");
    caseTree.addSubBank(1, 0, "Soft");
    caseTree.addPreset(1, 0, 0, "Rhodes", "VOLUME 0.4\n");
    const juce::File autoload = caseData.file("autoload");
    lumo::testing::writeBytes(autoload.getChildFile("New.lumobank"), bankFile("Pads"));
    if (c.listBesideBlocked) {
      lumo::testing::writeBytes(caseData.file("autoload-imported.txt").getChildFile("mine"), "not a list");
    }
    const lumo::testing::LockedFolder locked(autoload);
    if (!locked.locked()) GTEST_SKIP() << "no way to lock a folder here";
    for (int start = 0; start < 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start + 1));
      dialogs.forget();
      auto plugin = make();
      ASSERT_NE(plugin, nullptr);
      EXPECT_EQ(library().realBankCount(), c.banksAfter);
      ASSERT_FALSE(autoload.getChildFile("imported.txt").exists()) << "the folder could be written";
      ASSERT_EQ(int(dialogs.shown().size()), c.boxes);
      if (c.boxes == 0) continue;
      EXPECT_EQ(dialogs.shown()[0].kind, lumo::presets::RecordingUserDialogs::Kind::PostedWarning);
      EXPECT_TRUE(dialogs.shown()[0].text.contains("New.lumobank")) << dialogs.shown()[0].text;
    }
  }
}

TEST_F(PresetOperationsTest, AnAutoloadFileThatIsNoBankIsReportedWithoutABoxToClose) {
  buildLibrary();
  lumo::testing::writeBytes(data.file("autoload").getChildFile("Broken.lumobank"),
                            chunk("LUMO", "0000") + chunk("JUNK", "x"));
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, lumo::presets::RecordingUserDialogs::Kind::PostedWarning);
  EXPECT_EQ(dialogs.shown()[0].title, "Import failed");
  EXPECT_EQ(library().realBankCount(), 2);
}

TEST_F(PresetOperationsTest, PositionParametersMoveWithoutLoading) {
  buildLibrary();
  auto plugin = make();
  const ProgramRecord before = *plugin->currentRecord();
  plugin->presetSession().applyPresetPosition(120, 0.0f);
  EXPECT_EQ(plugin->presetSession().currentBankIndex(), 0);
  plugin->presetSession().applyPresetPosition(121, 0.9f);
  EXPECT_EQ(plugin->presetSession().currentSubBankIndex(), 1);
  plugin->presetSession().applyPresetPosition(122, 7.0f);
  EXPECT_EQ(plugin->presetSession().currentPresetIndex(), 0);  // limited to the last preset
  EXPECT_EQ(plugin->currentRecord()->volume, before.volume);
}

TEST_F(PresetOperationsTest, PositionValuesBeyondTheEndsNameTheFirstOrTheLastBank) {
  buildLibrary();
  auto plugin = make();
  const int last = plugin->presetSession().cachedBankCount() - 1;
  ASSERT_GT(last, 0);
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int bank;
  } cases[] = {{-1.5e16f, 0}, {-infinity, 0}, {-0.25f, 0}, {1e30f, last}, {infinity, last},
               {std::numeric_limits<float>::quiet_NaN(), last}};
  for (const auto& c : cases) {
    plugin->presetSession().applyPresetPosition(lumo::plugin::BANK_POSITION, 0.5f);
    plugin->presetSession().applyPresetPosition(lumo::plugin::BANK_POSITION, c.value);
    EXPECT_EQ(plugin->presetSession().currentBankIndex(), c.bank) << c.value;
  }
}

TEST_F(PresetOperationsTest, LibraryChangesFromElsewhereRefindThePosition) {
  buildLibrary();
  auto plugin = make();
  plugin->presetSession().selectPreset(1, 0, 0);  // Pads/Lead/Glass
  std::string bank = "Aaa", sub = "S", preset = "P";
  ASSERT_EQ(library().createBank(bank, sub, preset), 0);  // sorts after the factory bank, before Pads
  EXPECT_EQ(position(*plugin), "2,0,0");
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->tune, 0.75f);
}

}  // namespace
