// The tool bar on the real plug-in and a small library on disk: the rename
// rules with their boxes, every command that changes the library (checked on
// the folder tree), saving over an existing preset, the menus as the user
// sees them, navigation, the modified mark, the lamp, the record button and
// the engine's messages, the switch-on requests and the Sound MAP button.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/toolbar/NameRules.h"
#include "editor/toolbar/NameField.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "plugin/model/ParameterIds.h"
#include "tests/editor/support/ToolBarFixture.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/TestDisplay.h"

namespace lumo::editor::test {
namespace {

using Triples = std::set<std::string>;

constexpr long kSave = 5000, kBankName = 5001, kSubBankName = 5002, kPresetName = 5003, kPrevious = 5006,
               kNext = 5007, kImport = 5013, kExport = 5014, kRecord = 242, kSoundMap = 243, kLamp = 5012;
constexpr long kBankMenu = 120, kSubBankMenu = 121, kPresetMenu = 122, kSaveAs = 5009;

const std::string kInvalid = "Unable to rename: This name contains invalid characters";
const std::string kTaken = "Unable to rename: This name is already taken. Please choose another one.";
const std::string kFactory = "Unable to rename: You cannot rename factory presets";

class ToolBarLibraryTest : public ToolBarTest {
 public:
  // What the command table's steps use.
  using ToolBarTest::choose;
  using ToolBarTest::clickControl;
  using ToolBarTest::select;
  using ToolBarTest::plugin;
  using lumo::testing::PluginTest::data;
  using lumo::testing::PresetLibraryPluginTest::dialogs;

 protected:
  // "bank/sub-bank/preset" of every preset folder on disk, from the name files.
  Triples diskTriples() const {
    Triples triples;
    for (const juce::File& bank : saveFolder().findChildFiles(juce::File::findDirectories, false, "P*")) {
      std::string b = lumo::testing::readBytes(bank.getChildFile("NomPreset")).c_str();
      // A factory bank's name file marks it so.
      if (const auto mark = b.rfind(" FACTORY"); mark != std::string::npos && mark + 8 == b.size()) b.resize(mark);
      for (const juce::File& sub : bank.findChildFiles(juce::File::findDirectories, false, "B*")) {
        const std::string s = lumo::testing::readBytes(sub.getChildFile("NomBanque")).c_str();
        for (const juce::File& preset : sub.findChildFiles(juce::File::findDirectories, false, "I*"))
          triples.insert(b + "/" + s + "/" + lumo::testing::readBytes(preset.getChildFile("NomInstrument")).c_str());
      }
    }
    return triples;
  }
  // The same as the plug-in's library lists it ("All" left out).
  Triples libraryTriples() const {
    Triples triples;
    const lumo::plugin::PresetSession& session = plugin->presetSession();
    for (int b = 0; b + 1 < session.bankCount(); ++b)
      for (int s = 0; s < session.subBankCount(b); ++s)
        for (int i = 0; i < session.presetCount(b, s); ++i)
          triples.insert(session.bankName(b) + "/" + session.subBankName(b, s) + "/" + session.presetName(b, s, i));
    return triples;
  }
  static Triples minus(const Triples& a, const Triples& b) {
    Triples out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  }
};

// ---- renaming ----

TEST_F(ToolBarLibraryTest, RenamesFollowTheNameRulesWithTheirExactTexts) {
  openEditor();
  const std::string longest(31, 'a');
  struct Case {
    long field;
    std::string text;
    std::string message;  // empty: no box
    std::string namesAfter;
  };
  const std::string start = "Pads/Lead/Glass";
  const Case cases[] = {
      {kPresetName, std::string(32, 'a'), "", start},  // 32 characters: refused without a word
      {kPresetName, "Two words", kInvalid, start},
      {kPresetName, "", kInvalid, start},
      {kPresetName, "Bad/slash", kInvalid, start},
      {kPresetName, "Warm", kTaken, start},  // another preset of the sub-bank
      {kPresetName, "Glass", kTaken, start},  // its own name
      {kSubBankName, "Soft", kTaken, start},
      {kBankName, "Mine", kTaken, start},
      {kBankName, "Keys", kTaken, start},  // a factory bank's name
      {kPresetName, longest, "", "Pads/Lead/" + longest},  // 31 characters are accepted
      {kSubBankName, "A-Z.a_z(0)+&9", "", "Pads/A-Z.a_z(0)+&9/" + longest},
      {kBankName, "Pads2", "", "Pads2/A-Z.a_z(0)+&9/" + longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " text \"" + c.text + "\"");
    const Triples before = diskTriples();
    script.forget();
    rename(c.field, c.text);
    EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(currentNames(), c.namesAfter);
    // The fields show the names the plug-in has (a refused text is gone again).
    const auto slash1 = c.namesAfter.find('/'), slash2 = c.namesAfter.rfind('/');
    EXPECT_EQ(bar()->nameField(kBankName)->getText(), c.namesAfter.substr(0, slash1));
    EXPECT_EQ(bar()->nameField(kSubBankName)->getText(), c.namesAfter.substr(slash1 + 1, slash2 - slash1 - 1));
    EXPECT_EQ(bar()->nameField(kPresetName)->getText(), c.namesAfter.substr(slash2 + 1));
    // On disk: a refused rename changes nothing, an accepted one only the renamed entry.
    EXPECT_EQ(diskTriples(), libraryTriples());
    if (c.message.empty() && c.namesAfter == start) {
      EXPECT_EQ(diskTriples(), before);
    }
  }
  EXPECT_TRUE(diskTriples().count("Pads2/A-Z.a_z(0)+&9/" + longest));
  EXPECT_TRUE(diskTriples().count("Pads2/A-Z.a_z(0)+&9/Warm"));
  EXPECT_TRUE(diskTriples().count("Pads2/Soft/Air"));

  // Factory presets keep their names whatever the text.
  select("Keys", "Bass", "Deep");
  const Triples before = diskTriples();
  for (long field : {kBankName, kSubBankName, kPresetName}) {
    script.forget();
    rename(field, "Renamed");
    EXPECT_EQ(messages(), std::vector<std::string>{kFactory});
  }
  EXPECT_EQ(currentNames(), "Keys/Bass/Deep");
  EXPECT_EQ(diskTriples(), before);
}

// The name fields show a whole name of up to 31 characters in their own
// width: one line when it fits (squeezed a little at most), else two lines
// that together are the name, at a face still readable.
TEST(NameField, ShowsWholeNamesOfUpTo31CharactersInItsWidth) {
  const float width = 82.0f, height = 24.0f;  // the fields of the tool bar
  for (const std::string name : {"All", "Default_Preset", "Default_Subbank", "Warm_Analogue_Strings_Ensemble1",
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "(Pads)+Leads&Basses.2-final_v3"}) {
    SCOPED_TRACE(name);
    const lumo::editor::NameLines set = lumo::editor::layoutName(name, width, height);
    std::string joined;
    for (const auto& line : set.lines) joined += line;
    EXPECT_EQ(joined, name);
    ASSERT_LE(set.lines.size(), 2u);
    EXPECT_GE(set.fontHeight, 10.0f);
    EXPECT_LE(set.fontHeight * static_cast<float>(set.lines.size()), height);
    const juce::Font font = lumo::editor::nameFont(set.fontHeight).withHorizontalScale(set.scale);
    for (const auto& line : set.lines) EXPECT_LE(font.getStringWidthFloat(line), width - 4.0f + 0.5f) << line;
  }
  EXPECT_EQ(lumo::editor::layoutName("Default_Sub", width, height).lines.size(), 1u) << "a short name stays one line";
}

TEST(NameRules, OneTo31CharactersOfTheAllowedSet) {
  struct Case {
    std::string text;
    NameCheck check;
  };
  const Case cases[] = {
      {"a", NameCheck::Valid},
      {std::string(31, 'Z'), NameCheck::Valid},
      {"AZaz09&()+-._", NameCheck::Valid},
      {std::string(32, 'Z'), NameCheck::TooLong},
      {std::string(40, 'Z'), NameCheck::TooLong},
      {std::string(31, 'Z') + " ", NameCheck::InvalidCharacters},  // 32 with a bad one among them
      {"", NameCheck::InvalidCharacters},
      {" lead", NameCheck::InvalidCharacters},
      {"a\\b", NameCheck::InvalidCharacters},
      {"caf\xc3\xa9", NameCheck::InvalidCharacters},
  };
  for (const Case& c : cases) EXPECT_EQ(checkName(c.text), c.check) << "\"" << c.text << "\"";
}

// ---- commands that change the library ----

struct Command {
  const char* name;
  std::function<void(ToolBarLibraryTest&)> act;
  int added;                         // preset folders more on disk
  std::string addedUnder;            // "bank/sub-bank/" prefix of each added one ("" any)
  std::vector<std::string> removed;  // preset folders gone from disk
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class ToolBarCommandTest : public ToolBarLibraryTest, public ::testing::WithParamInterface<Command> {};

TEST_P(ToolBarCommandTest, LeavesTheFolderTreeAsTheLibraryListsIt) {
  openEditor();
  const Command& command = GetParam();
  const Triples before = diskTriples();
  ASSERT_EQ(before, libraryTriples());
  command.act(*this);
  idle();
  const Triples after = diskTriples();
  EXPECT_EQ(after, libraryTriples()) << "the disk holds what the library lists";
  const Triples added = minus(after, before);
  EXPECT_EQ(static_cast<int>(added.size()), command.added);
  for (const std::string& triple : added) EXPECT_EQ(triple.rfind(command.addedUnder, 0), 0u) << triple;
  EXPECT_EQ(minus(before, after), Triples(command.removed.begin(), command.removed.end()));
  EXPECT_TRUE(messages().empty());
  // The tool bar shows where the plug-in now is (an unsaved edit keeps its star).
  std::string shown = bar()->nameField(kPresetName)->getText();
  if (shown.rfind("* ", 0) == 0) shown.erase(0, 2);
  EXPECT_EQ(shown, currentNames().substr(currentNames().rfind('/') + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ToolBarCommandTest,
    ::testing::Values(
        Command{"NewBank", [](auto& t) { t.choose(kBankMenu, {"New bank ..."}); }, 1, "", {}},
        Command{"NewSubBank", [](auto& t) { t.choose(kSubBankMenu, {"New subbank ..."}); }, 1, "Pads/", {}},
        Command{"NewPreset", [](auto& t) { t.choose(kPresetMenu, {"New preset ..."}); }, 1, "Pads/Lead/", {}},
        Command{"DeletePreset", [](auto& t) { t.choose(kPresetMenu, {"Delete preset \"Glass\""}); }, 0, "",
                {"Pads/Lead/Glass"}},
        Command{"DeleteSubBank", [](auto& t) { t.choose(kSubBankMenu, {"Delete sub bank \"Lead\""}); }, 0, "",
                {"Pads/Lead/Glass", "Pads/Lead/Warm"}},
        Command{"DeleteBank", [](auto& t) { t.choose(kBankMenu, {"Delete bank \"Pads\""}); }, 0, "",
                {"Pads/Lead/Glass", "Pads/Lead/Warm", "Pads/Soft/Air"}},
        Command{"SaveAsNewBank", [](auto& t) { t.choose(kSaveAs, {"New bank ..."}); }, 1, "", {}},
        Command{"SaveAsNewSubBank", [](auto& t) { t.choose(kSaveAs, {"Mine", "New subbank ..."}); }, 1, "Mine/", {}},
        Command{"SaveAsNewPreset", [](auto& t) { t.choose(kSaveAs, {"Mine", "Main", "New preset ..."}); }, 1,
                "Mine/Main/", {}},
        Command{"SaveOverAnother", [](auto& t) { t.choose(kSaveAs, {"Mine", "Main", "One"}); }, 0, "", {}},
        Command{"Import",
                [](auto& t) {
                  const juce::File file = t.data.file("in.lumobank");
                  lumo::testing::writeBytes(file, lumo::testing::bankFile("Imported", "Solo"));
                  t.dialogs.fileToOpen = file;
                  t.clickControl(kImport);
                },
                1, "Imported/S/Solo", {}},
        Command{"ImportCancelled", [](auto& t) { t.clickControl(kImport); }, 0, "", {}},
        Command{"ExportEachKind",
                [](auto& t) {
                  for (const char* kind : {"Bank", "Subbank", "Preset"}) {
                    const juce::File file = t.data.file(juce::String("out-") + kind + ".lumobank");
                    t.dialogs.fileToSave = file;
                    t.choose(kExport, {kind});
                    EXPECT_EQ(lumo::testing::readBytes(file).rfind("LUMO", 0), 0u) << kind << " file written";
                  }
                },
                0, "", {}},
        Command{"SaveOnAFactoryPreset",
                [](auto& t) {
                  t.select("Keys", "Bass", "Sub");
                  t.plugin->setParameterAutomated(lumo::plugin::VOLUME, 0.9f);
                  t.clickControl(kSave);
                },
                0, "", {}}),
    [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

TEST_F(ToolBarLibraryTest, OnlyEntriesThatApplyAreOfferedAndTheLastUserBankStays) {
  openEditor();
  // The menus as the user sees them on Pads / Lead / Glass.
  const auto shown = [this](long tag) {
    script.forget();
    script.dismissMenu();
    clickControl(tag);
    return script.menusShown().empty() ? std::vector<std::string>{} : script.menusShown().back().entries;
  };
  EXPECT_EQ(shown(kBankMenu), (std::vector<std::string>{"Keys >", "-", "[x] Pads >", "Mine >", "-", "All >", "-",
                                                        "New bank ...", "-", "Delete bank \"Pads\""}));
  EXPECT_EQ(shown(kSubBankMenu), (std::vector<std::string>{"[x] Lead >", "Soft >", "-", "New subbank ...", "-",
                                                           "Delete sub bank \"Lead\""}));
  EXPECT_EQ(shown(kPresetMenu),
            (std::vector<std::string>{"[x] Glass", "Warm", "-", "New preset ...", "-", "Delete preset \"Glass\""}));
  EXPECT_EQ(shown(kSaveAs), (std::vector<std::string>{"Pads >", "Mine >", "-", "New bank ..."}));
  // Mine has one sub-bank with one preset and, once Pads is gone, is the only user bank.
  choose(kBankMenu, {"Delete bank \"Pads\""});
  EXPECT_EQ(diskTriples(), libraryTriples());
  ASSERT_EQ(plugin->presetSession().bankCount(), 3);  // Keys, Mine, All
  select("Mine", "Main", "One");
  EXPECT_EQ(shown(kBankMenu), (std::vector<std::string>{"Keys >", "-", "[x] Mine >", "-", "All >", "-",
                                                        "New bank ..."}));
  EXPECT_EQ(shown(kSubBankMenu), (std::vector<std::string>{"[x] Main >", "-", "New subbank ..."}));
  EXPECT_EQ(shown(kPresetMenu), (std::vector<std::string>{"[x] One", "-", "New preset ..."}));
  instrument()->deleteBankIfAllowed(plugin->presetSession().currentBankIndex());
  instrument()->deletePresetIfAllowed(plugin->presetSession().currentBankIndex(), 0, 0);
  EXPECT_TRUE(diskTriples().count("Mine/Main/One"));
}

// ---- saving over an existing preset ----

// The channel, polyphony and mode menus tick the value that is set, also one
// that came from elsewhere (automation, a preset), and no entry when the mode
// has none.
TEST_F(ToolBarLibraryTest, TheValueMenusTickTheValueThatIsSet) {
  openEditor();
  using namespace lumo::plugin;
  const auto ticked = [this](long tag) {
    script.forget();
    script.dismissMenu();
    clickControl(tag);
    std::vector<std::string> entries;
    if (!script.menusShown().empty())
      for (const auto& entry : script.menusShown().back().entries)
        if (entry.rfind("[x] ", 0) == 0) entries.push_back(entry.substr(4));
    return entries;
  };
  plugin->setParameter(148, 5.0f);
  plugin->setParameter(147, 8.0f);
  plugin->setParameter(143, 2.0f);
  idle();
  EXPECT_EQ(ticked(148), std::vector<std::string>{" 5"});
  EXPECT_EQ(ticked(147), std::vector<std::string>{"16"});
  EXPECT_EQ(ticked(143), std::vector<std::string>{"Last"});
  script.chooseMenuEntry({"High"});
  clickControl(143);
  idle();
  EXPECT_EQ(ticked(143), std::vector<std::string>{"High"});
  plugin->setParameter(143, -1.0f);
  idle();
  EXPECT_EQ(ticked(143), std::vector<std::string>{});
}

TEST_F(ToolBarLibraryTest, SavingOverAnExistingPresetWritesTheSoundAsHeardAndKeepsIt) {
  openEditor();
  plugin->setParameterAutomated(lumo::plugin::VOLUME, 0.33f);
  idle();
  ASSERT_TRUE(bar()->isModified());
  const auto glassBefore = disk();
  choose(kSaveAs, {"Mine", "Main", "One"});
  // The edited sound went into One and is still what plays; Glass is untouched.
  EXPECT_EQ(currentNames(), "Mine/Main/One");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.33f);
  EXPECT_FALSE(bar()->isModified());
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "One");
  select("Pads", "Lead", "Glass");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.4f) << "Glass kept its sound";
  select("Mine", "Main", "One");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.33f) << "One holds the edited sound";
  EXPECT_EQ(diskTriples(), libraryTriples());
  EXPECT_TRUE(messages().empty());
}

// ---- navigation and the modified mark ----

TEST_F(ToolBarLibraryTest, NavigationLoadsPresetsAndTheStarMarksAnEditedOne) {
  openEditor();
  clickControl(kNext);
  idle();
  EXPECT_EQ(currentNames(), "Pads/Lead/Warm");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.5f);
  clickControl(kNext);  // the last of the sub-bank: nothing
  idle();
  EXPECT_EQ(currentNames(), "Pads/Lead/Warm");
  clickControl(kPrevious);
  idle();
  EXPECT_EQ(currentNames(), "Pads/Lead/Glass");
  choose(kBankMenu, {"Pads", "Soft", "Air"});
  EXPECT_EQ(currentNames(), "Pads/Soft/Air");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.6f);

  // An edit marks the name; choosing the current preset again does not reload it.
  plugin->setParameterAutomated(lumo::plugin::VOLUME, 0.21f);
  idle();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "* Air");
  choose(kPresetMenu, {"Air"});
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.21f);
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "* Air");
  const juce::Image& picture = edit->getFrame()->render();
  writePng(picture.getClippedImage(juce::Rectangle<int>(0, 0, 1016, 31)), "tool-bar.png");
  clickControl(kSave);
  idle();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "Air");
  select("Pads", "Soft", "Air");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.21f) << "Save wrote the edit";
}

TEST_F(ToolBarLibraryTest, ChangesFromOtherThreadsReachTheToolBarOnlyAtTheNextIdle) {
  openEditor();
  const COptionMenu* menuBefore = bar()->presetMenus().shownPresetMenu();
  // Automation on the host's thread and a library change on another.
  std::thread([this] {
    plugin->setParameterAutomated(lumo::plugin::VOLUME, 0.2f);
    library().notifyPresetsChanged();
  }).join();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "Glass");
  EXPECT_TRUE(bar()->rebuildPending());
  EXPECT_EQ(bar()->presetMenus().shownPresetMenu(), menuBefore) << "no menu was touched off the GUI thread";
  idle();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "* Glass");
  EXPECT_FALSE(bar()->rebuildPending());
  // A program change told from the audio thread clears the mark at the next idle.
  std::thread([this] { edit->presetChanged(); }).join();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "* Glass");
  idle();
  EXPECT_EQ(bar()->nameField(kPresetName)->getText(), "Glass");
}

// ---- lamp, record button and engine messages ----

TEST_F(ToolBarLibraryTest, TheLampStaysLitWhileMidiArrivesAndGoesDarkAfterHalfASecond) {
  openEditor();
  lumo::testing::MidiEventList events;
  events.add(0, 0xB0, 1, 64);
  for (int i = 0; i < 6; ++i) {
    plugin->processEvents(events.get());
    idle();
    EXPECT_TRUE(bar()->lampLit()) << "note " << i;
    EXPECT_EQ(bar()->control(kLamp)->getValue(), 1.0f);
    advance(100);
  }
  advance(500);
  idle();
  EXPECT_FALSE(bar()->lampLit());
  EXPECT_EQ(bar()->control(kLamp)->getValue(), 0.0f);
}

TEST_F(ToolBarLibraryTest, TheRecordButtonBlinksWhileArmedAndFollowsTheEnginesMessages) {
  openEditor();
  using namespace lumo::plugin;
  clickControl(kRecord);
  EXPECT_EQ(bar()->recordState(), LumoBrakVBar::kRecordArmedLit);
  EXPECT_EQ(plugin->getParameter(ON_MOTION_RECORDER), 1.0f) << "arming switches the recorder on";
  EXPECT_EQ(plugin->getParameter(COURBE1_RECORD_ARM), 0.75f) << "the first empty track is armed";
  const std::pair<std::int64_t, float> blink[] = {{301, 0.0f}, {201, 1.0f}, {301, 0.0f}};
  for (const auto& [ms, shown] : blink) {
    advance(ms);
    idle();
    EXPECT_EQ(bar()->control(kRecord)->getValue(), shown);
  }
  // Started, then stopped on track 2 with a code the map knows: one message per idle.
  AKMessageQueue& queue = plugin->engine().editorQueue();
  const int32_t started[4] = {0, 0, 0, 0};
  const int32_t stopped[4] = {1, 2, 21, 0};
  ASSERT_TRUE(queue.push(started));
  ASSERT_TRUE(queue.push(stopped));
  idle();
  EXPECT_EQ(bar()->recordState(), LumoBrakVBar::kRecording);
  EXPECT_EQ(bar()->control(kRecord)->getValue(), 1.0f);
  idle();
  EXPECT_EQ(bar()->recordState(), LumoBrakVBar::kRecordIdle);
  EXPECT_EQ(bar()->control(kRecord)->getValue(), 0.0f);
  EXPECT_EQ(plugin->getParameter(COURBE3_READ), 1.0f);
  EXPECT_EQ(plugin->getParameter(COURBE3_DEST), 1.0f);
  // A code the map lacks leaves the destination; a click while recording only darkens the button.
  const int32_t startedAgain[4] = {0, 1, 0, 0};
  const int32_t stoppedUnknown[4] = {1, 1, 14, 0};
  plugin->setParameter(COURBE2_DEST, 5.0f);
  ASSERT_TRUE(queue.push(startedAgain));
  idle();
  const float armBefore = plugin->getParameter(COURBE2_RECORD_ARM);
  clickControl(kRecord);
  EXPECT_EQ(bar()->recordState(), LumoBrakVBar::kRecordIdle);
  EXPECT_EQ(plugin->getParameter(COURBE2_RECORD_ARM), armBefore) << "the record notice was not sent";
  ASSERT_TRUE(queue.push(stoppedUnknown));
  idle();
  EXPECT_EQ(plugin->getParameter(COURBE2_DEST), 5.0f);
}

TEST_F(ToolBarLibraryTest, SwitchOnRequestsTurnTheirSectionOnAtTheNextIdle) {
  openEditor();
  using namespace lumo::plugin;
  const std::pair<int, int> requests[] = {
      {244, ON_FORMANT_FILTER}, {245, ON_MOTION_RECORDER}, {246, TRAPPE_MODUL}, {247, ON_CHORUS}, {248, ON_DELAI}};
  for (const auto& [request, section] : requests) {
    SCOPED_TRACE(request);
    plugin->setParameter(section, 0.0f);
    idle();
    EXPECT_EQ(bar()->control(section)->getValue(), 0.0f);
    plugin->setParameter(request, 1.0f);
    EXPECT_EQ(plugin->getParameter(section), 0.0f) << "nothing before the idle";
    idle();
    EXPECT_EQ(plugin->getParameter(section), 1.0f);
    EXPECT_EQ(bar()->control(section)->getValue(), 1.0f);
    // The section's own button switches it off again.
    clickControl(section);
    EXPECT_EQ(plugin->getParameter(section), 0.0f);
  }
}

// The tool bar with real windows on a private display. The display is a
// base listed before the plug-in's, so it comes up before the plug-in and
// goes only after it: JUCE's connection to it closes with the plug-in's GUI
// side, never on a server that has gone.
struct PrivateDisplay {
  lumo::testing::TestDisplay display;
};

class ToolBarOnDisplayTest : protected PrivateDisplay, public ToolBarLibraryTest {
 protected:
  // The "Sound MAP" windows on the desktop.
  static std::vector<juce::Component*> soundMapWindows() {
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
      if (desktop.getComponent(i)->getName() == "Sound MAP") windows.push_back(desktop.getComponent(i));
    return windows;
  }
};

// The plug-in's own Sound MAP window: the button opens it, hides it and
// shows it again with the button following, and the editor's close takes
// the window off the desktop.
TEST_F(ToolBarOnDisplayTest, TheSoundMapButtonOpensAndHidesThePlugInsWindow) {
  ASSERT_TRUE(display.running()) << display.error();
  openEditor();
  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    clickControl(kSoundMap);
    idle();
    ASSERT_TRUE(bar()->hasSoundMapWindow());
    EXPECT_EQ(bar()->soundMapWindow()->isVisible(), shown);
    EXPECT_EQ(bar()->control(kSoundMap)->getValue(), shown ? 1.0f : 0.0f);
    const std::vector<juce::Component*> windows = soundMapWindows();
    ASSERT_EQ(windows.size(), 1u) << "one window, kept while hidden";
    EXPECT_EQ(windows.front()->isVisible(), shown);
  }
  EXPECT_EQ(soundMapWindows().front()->getPosition(), juce::Point<int>(20, 50));
  edit->close();
  EXPECT_FALSE(edit->isOpen());
  EXPECT_TRUE(soundMapWindows().empty());
}

}  // namespace
}  // namespace lumo::editor::test
