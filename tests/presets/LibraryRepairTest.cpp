// The repair of the library tree: trees before and after, damaged ones
// included. Whatever the user made (preset files, "Patch" files, names) is
// found again afterwards, and a repaired tree needs no second repair.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryRepair.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::makeTree;
using testing::readBytes;
using testing::TestDataFolder;
using testing::TreeContents;
using testing::treeContents;

// One bank folder with one sub-bank and one preset, all named.
TreeContents bank(const std::string& folder, const std::string& name, const std::string& preset = "Init") {
  // Every name file in the bank holds `name` (the sub-bank gets `name + "-sub"`), and Parametres
  // holds "VOLUME <name>\n". Each bank's sound is therefore unique, so a renumbering case can
  // check that the sound moved with its folder. For example, bank("P2", "B") gives
  // save/P2/NomPreset = "B", save/P2/B0/NomBanque = "B-sub", save/P2/B0/I0/NomInstrument = "Init"
  // and Parametres = "VOLUME B\n".
  return {{"save/" + folder + "/NomPreset", name},
          {"save/" + folder + "/B0/NomBanque", name + "-sub"},
          {"save/" + folder + "/B0/I0/NomInstrument", preset},
          {"save/" + folder + "/B0/I0/Parametres", "VOLUME " + name + "\n"}};
}

// Merges the parts path by path into one tree, so cases can be written as a control file plus
// banks plus loose extras. The cases build their parts so that no path appears in two of them.
TreeContents join(std::vector<TreeContents> parts) {
  TreeContents all;
  for (const TreeContents& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// The empty "save/controlMidi" file that most trees carry. The cases that end in the default tree
// expect it too, even where it was missing before.
const TreeContents kControl = {{"save/controlMidi", ""}};
// What an empty or missing "save" becomes, and also a "save" whose only bank was a leftover of an
// unfinished deletion. It is one bank P0 with sub-bank B0 and preset I0, all under the default
// names, with an empty Parametres.
const TreeContents kDefaultTree = {{"save/controlMidi", ""},
                                   {"save/P0/NomPreset", "Default_Bank"},
                                   {"save/P0/B0/NomBanque", "Default_SubBank"},
                                   {"save/P0/B0/I0/NomInstrument", "Default_Preset"},
                                   {"save/P0/B0/I0/Parametres", ""}};

// A sub-bank folder save/P0/B0/I0 holding `files`, under a named bank and sub-bank.
TreeContents presetHolding(const TreeContents& files) {
  // The bank is named "A" and the sub-bank "S". With an empty `files` no I0 folder exists at all,
  // so callers can add their own preset folders beside it.
  TreeContents tree = join({kControl, {{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"}}});
  // A name may hold '/', which nests it inside I0. For example, "copy/Parametres" gives
  // save/P0/B0/I0/copy/Parametres. The cases use keys ending in '/' with empty bytes for folders
  // that hold nothing.
  for (const auto& [name, bytes] : files) tree["save/P0/B0/I0/" + name] = bytes;
  return tree;
}

// One row of the table: a label for SCOPED_TRACE, the tree before and after one repair, and what
// the report and the log must say. Rows give four, five or six values, and the rest take their
// defaults.
struct RepairCase {
  const char* what;
  TreeContents before;
  TreeContents after;
  // Folders the repair left in place but reported, in the report's order and written with
  // backslashes, as in "save\\Backup". These are folders holding preset data outside a numbered
  // place.
  std::vector<std::string> keptAside;
  // The lines the repair writes to the log, in any order.
  std::vector<std::string> logged = {};
  // False where the next repair goes on (an empty "save" gets its default
  // bank only at the repair after the one that emptied it).
  bool settled = true;
};

// A repair renumbers each level in order, so P0, P2, P5 become P0, P1, P2, and it logs one line
// for each move. Bare numbers are banks parked by a renumbering. They go after the numbered banks
// in numeric order, so "2", "9", "10" become P1, P2, P3, not string order. P-1 counts as a number
// and sorts before P0, so both shift. Hidden ".creating", ".importing" and ".deleting" folders go
// whatever they hold, and a level they leave empty then gets its default entries.
std::vector<RepairCase> repairCases() {
  return {
      {"an empty save folder becomes the default tree", {{"save/", ""}}, kDefaultTree, {}},
      {"a missing save folder too", {}, kDefaultTree, {}},
      {"stray files go; the library's files and the user's stay",
       join({bank("P0", "A"),
             {{"save/notes.txt", "x"},
              {"save/presetCache.dat", "cache"},
              {"save/P0/junk.bak", "x"},
              {"save/P0/B0/I0/notes.txt", "x"},
              {"save/P0/B0/I0/Patch3", "p"},
              {"save/P0/B0/I0/PATCH_old", "q"}}}),
       join({bank("P0", "A"),
             {{"save/presetCache.dat", "cache"}, {"save/P0/B0/I0/Patch3", "p"}, {"save/P0/B0/I0/PATCH_old", "q"}}}),
       {}},
      {"gaps in the bank numbers close up, names and sounds travel along",
       join({kControl, bank("P0", "A"), bank("P2", "B"), bank("P5", "C")}),
       join({kControl, bank("P0", "A"), bank("P1", "B"), bank("P2", "C")}),
       {},
       {"Library repair: save/P2 is now save/P1", "Library repair: save/P5 is now save/P2"}},
      {"gaps in preset numbers close up",
       join({presetHolding({}), {{"save/P0/B0/I0/NomInstrument", "x"}, {"save/P0/B0/I0/Parametres", "1"},
                                 {"save/P0/B0/I3/NomInstrument", "y"}, {"save/P0/B0/I3/Parametres", "2"}}}),
       join({presetHolding({}), {{"save/P0/B0/I0/NomInstrument", "x"}, {"save/P0/B0/I0/Parametres", "1"},
                                 {"save/P0/B0/I1/NomInstrument", "y"}, {"save/P0/B0/I1/Parametres", "2"}}}),
       {},
       {"Library repair: save/P0/B0/I3 is now save/P0/B0/I1"}},
      {"badly named folders without preset data go",
       join({kControl, bank("P0", "A"), {{"save/Pabc/", ""}, {"save/P/", ""}, {"save/Q1/junk", "x"}}}),
       join({kControl, bank("P0", "A")}),
       {}},
      {"a save folder holding only a stray folder keeps no bank", {{"save/X/", ""}}, kControl, {}, {}, false},
      {"a save folder whose last bank a deletion never finished removing gets the default bank",
       join({kControl, {{"save/.deleting-P0-3fa2/NomPreset", "Gone"},
                        {"save/.deleting-P0-3fa2/B0/I0/Parametres", "VOLUME 1\n"}}}),
       kDefaultTree,
       {},
       {"Library repair: removed save/.deleting-P0-3fa2, left by a change that never finished"}},
      {"a preset with only its name keeps it and gets an empty Parametres",
       presetHolding({{"NomInstrument", "Mine"}}),
       presetHolding({{"NomInstrument", "Mine"}, {"Parametres", ""}}),
       {}},
      {"a preset with its name and a Patch file is left as it is",
       presetHolding({{"NomInstrument", "Mine"}, {"Patch1", "p"}}),
       presetHolding({{"NomInstrument", "Mine"}, {"Patch1", "p"}}),
       {}},
      {"a preset without its name keeps its Parametres and gets a name",
       presetHolding({{"Parametres", "VOLUME 0.7\n"}}),
       presetHolding({{"Parametres", "VOLUME 0.7\n"}, {"NomInstrument", "Default_Preset"}}),
       {}},
      {"a bank without its name keeps its sub-banks and gets a name",
       [] {
         // The lambda is called at once so that a tree with one file removed can sit in the table
         // as a plain value: bank A without its NomPreset.
         TreeContents t = join({kControl, bank("P0", "A")});
         t.erase("save/P0/NomPreset");
         return t;
       }(),
       [] {
         TreeContents t = join({kControl, bank("P0", "A")});
         // operator[] adds the name file the repair is expected to create, holding the default
         // bank name. Sub-bank and preset stay as they were.
         t["save/P0/NomPreset"] = "Default_Bank";
         return t;
       }(),
       {}},
      {"a bank left under a bare number by a renumbering takes the next place",
       join({kControl, bank("P0", "A"), bank("1", "B")}),
       join({kControl, bank("P0", "A"), bank("P1", "B")}),
       {},
       {"Library repair: save/1 is now save/P1"}},
      {"banks a renumbering parked go back in the order of the numbers they were parked under",
       join({kControl, bank("P0", "A"), bank("10", "J"), bank("9", "I"), bank("2", "C")}),
       join({kControl, bank("P0", "A"), bank("P1", "C"), bank("P2", "I"), bank("P3", "J")}),
       {},
       {"Library repair: save/2 is now save/P1", "Library repair: save/9 is now save/P2",
        "Library repair: save/10 is now save/P3"}},
      {"another folder holding preset data stays where it is",
       join({kControl, bank("P0", "A"), {{"save/Backup/I0/Parametres", "VOLUME 1\n"}}}),
       join({kControl, bank("P0", "A"), {{"save/Backup/I0/Parametres", "VOLUME 1\n"}}}),
       {"save\\Backup"}},
      {"inside a preset, empty folders go and folders with preset data stay",
       presetHolding({{"NomInstrument", "Mine"}, {"Parametres", "1"}, {"old/", ""}, {"copy/Parametres", "2"}}),
       presetHolding({{"NomInstrument", "Mine"}, {"Parametres", "1"}, {"copy/Parametres", "2"}}),
       {"save\\P0\\B0\\I0\\copy"}},
      {"folders of a creation, import or deletion its process never finished go, whatever they hold",
       join({kControl, bank("P0", "A"),
             {{"save/.importing-P1/NomPreset", "B"},
              {"save/.importing-P1/B0/I0/Parametres", "VOLUME 1\n"},
              {"save/P0/.deleting-B1-3fa2/NomBanque", "Gone"},
              {"save/P0/B0/.creating-I1-4242/NomInstrument", "New"},
              {"save/P0/B0/.creating-I1-4242/Parametres", "VOLUME 2\n"}}}),
       join({kControl, bank("P0", "A")}),
       {},
       {"Library repair: removed save/.importing-P1, left by a change that never finished",
        "Library repair: removed save/P0/.deleting-B1-3fa2, left by a change that never finished",
        "Library repair: removed save/P0/B0/.creating-I1-4242, left by a change that never finished"}},
      {"a sub-bank whose last preset a deletion never finished removing gets a default preset",
       join({kControl, {{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"},
                        {"save/P0/B0/.deleting-I0-3fa2/NomInstrument", "Gone"},
                        {"save/P0/B0/.deleting-I0-3fa2/Parametres", "VOLUME 1\n"}}}),
       join({kControl, {{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"},
                        {"save/P0/B0/I0/NomInstrument", "Default_Preset"}, {"save/P0/B0/I0/Parametres", ""}}}),
       {},
       {"Library repair: removed save/P0/B0/.deleting-I0-3fa2, left by a change that never finished"}},
      {"a bank whose last sub-bank a deletion never finished removing gets a default sub-bank",
       join({kControl, {{"save/P0/NomPreset", "A"}, {"save/P0/.deleting-B0-3fa2/NomBanque", "Gone"},
                        {"save/P0/.deleting-B0-3fa2/I0/Parametres", "VOLUME 1\n"}}}),
       join({kControl, {{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "Default_SubBank"},
                        {"save/P0/B0/I0/NomInstrument", "Default_Preset"}, {"save/P0/B0/I0/Parametres", ""}}}),
       {},
       {"Library repair: removed save/P0/.deleting-B0-3fa2, left by a change that never finished"}},
      {"negative numbers are numbers and sort first",
       join({kControl, bank("P-1", "A"), bank("P0", "B")}),
       join({kControl, bank("P0", "A"), bank("P1", "B")}),
       {},
       {"Library repair: save/P-1 is now save/P0", "Library repair: save/P0 is now save/P1"}},
  };
}

// The repair's log, as lines.
class RepairLogLines : public juce::Logger {
 public:
  // Registers this object as JUCE's single current logger, so every message written during a
  // repair lands in `lines`. Only one such object should live at a time, since each constructor
  // replaces the last.
  RepairLogLines() { juce::Logger::setCurrentLogger(this); }
  // Clears the registration so that JUCE never keeps a pointer to a dead object.
  ~RepairLogLines() override { juce::Logger::setCurrentLogger(nullptr); }
  // Copying is removed because a copy would not be registered, yet its destructor would still
  // clear the logger of the original.
  RepairLogLines(const RepairLogLines&) = delete;
  RepairLogLines& operator=(const RepairLogLines&) = delete;
  std::vector<std::string> lines;
  // Returns a sorted copy, so expected and actual lines can be compared without caring in what
  // order the repair wrote them.
  std::vector<std::string> sorted() const {
    std::vector<std::string> all = lines;
    std::sort(all.begin(), all.end());
    return all;
  }

 protected:
  // JUCE calls this for each message sent to the current logger. Each message is stored as one
  // entry, converted to std::string for comparison.
  void logMessage(const juce::String& message) override { lines.push_back(message.toStdString()); }
};

// Each case runs in its own fresh data folder: the tree is built, repaired once and compared, then
// repaired again to check that the first repair left nothing to do.
TEST(LibraryRepair, TreesBeforeAndAfter) {
  const PresetFileSettings settings = makeInstrumentFileSettings();
  for (const RepairCase& c : repairCases()) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    makeTree(data.root(), c.before);
    // The logger is held in an optional so that it can be unregistered before the second repair.
    // Only the first repair's lines are checked.
    std::optional<RepairLogLines> log(std::in_place);
    const LibraryRepairReport report = repairLibraryTree(settings);
    // The tree is read back from the "save" folder, with paths relative to the data folder root,
    // which is how the cases write their keys.
    EXPECT_EQ(treeContents(data.root(), data.file("save")), c.after);
    EXPECT_EQ(report.keptAside, c.keptAside);
    std::vector<std::string> logged = c.logged;
    // The expected lines are sorted as well, to match log->sorted().
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(log->sorted(), logged);
    // Destroying the logger here sets JUCE's current logger back to null, so the second repair
    // writes into no vector.
    log.reset();

    // A repaired tree is left alone, and says so (the snapshot stays valid).
    if (!c.settled) continue;
    // A tree the repair already fixed must give treeChanged false and stay byte for byte the same.
    const LibraryRepairReport again = repairLibraryTree(settings);
    EXPECT_FALSE(again.treeChanged);
    EXPECT_EQ(treeContents(data.root(), data.file("save")), c.after);
  }
}

// Beside other processes only what a change cut short left is put back:
// what other processes may be writing, and the entries their lists show,
// stay as they are.
TEST(LibraryRepair, BesideOtherProcessesOnlyWhatAnInterruptedChangeLeftIsPutBack) {
  const PresetFileSettings settings = makeInstrumentFileSettings();
  // With RepairReach::Remnants only the traces of an interrupted change are undone. Parked banks
  // return, gaps close, and hidden folders go. Stray files, stray folders and a preset lacking its
  // NomInstrument stay as they are. A negative number goes after the listed entries instead of
  // first. A level left empty still gets its defaults, but the empty "save" here gets no
  // controlMidi.
  const std::vector<RepairCase> cases = {
      {"a parked bank goes back; stray files, stray folders and a missing name stay",
       join({bank("P0", "A"), bank("1", "B"),
             {{"save/notes.txt", "x"}, {"save/Stray/", ""}, {"save/P0/junk.bak", "x"},
              {"save/P0/B0/I0/notes.txt", "x"}, {"save/P0/B0/I1/Parametres", "VOLUME 2\n"}}}),
       join({bank("P0", "A"), bank("P1", "B"),
             {{"save/notes.txt", "x"}, {"save/Stray/", ""}, {"save/P0/junk.bak", "x"},
              {"save/P0/B0/I0/notes.txt", "x"}, {"save/P0/B0/I1/Parametres", "VOLUME 2\n"}}}),
       {},
       {"Library repair: save/1 is now save/P1"}},
      {"a gap closes at every level",
       join({bank("P0", "A"), bank("P2", "C"), {{"save/P0/B2/NomBanque", "S"}, {"save/P0/B2/I3/NomInstrument", "x"},
                                                 {"save/P0/B2/I3/Parametres", "1"}}}),
       join({bank("P0", "A"), bank("P1", "C"), {{"save/P0/B1/NomBanque", "S"}, {"save/P0/B1/I0/NomInstrument", "x"},
                                                 {"save/P0/B1/I0/Parametres", "1"}}}),
       {},
       {"Library repair: save/P2 is now save/P1", "Library repair: save/P0/B2 is now save/P0/B1",
        "Library repair: save/P0/B1/I3 is now save/P0/B1/I0"}},
      {"the hidden folders of unfinished work go",
       join({bank("P0", "A"),
             {{"save/.creating-P1-42/NomPreset", "N"}, {"save/P0/.deleting-B1-7/NomBanque", "Gone"}}}),
       bank("P0", "A"),
       {},
       {"Library repair: removed save/.creating-P1-42, left by a change that never finished",
        "Library repair: removed save/P0/.deleting-B1-7, left by a change that never finished"}},
      {"a negative number goes after the entries the lists show",
       join({bank("P0", "A"), bank("P-1", "B")}),
       join({bank("P0", "A"), bank("P1", "B")}),
       {},
       {"Library repair: save/P-1 is now save/P1"}},
      // What such a level gets takes nothing from any list.
      {"an empty save folder gets the default bank", {{"save/", ""}},
       {{"save/P0/NomPreset", "Default_Bank"},
        {"save/P0/B0/NomBanque", "Default_SubBank"},
        {"save/P0/B0/I0/NomInstrument", "Default_Preset"},
        {"save/P0/B0/I0/Parametres", ""}},
       {}},
      {"a bank without a sub-bank and a sub-bank without a preset get their default entries",
       join({bank("P0", "A"), {{"save/P1/NomPreset", "B"}, {"save/P0/B1/NomBanque", "S"}}}),
       join({bank("P0", "A"),
             {{"save/P1/NomPreset", "B"},
              {"save/P1/B0/NomBanque", "Default_SubBank"},
              {"save/P1/B0/I0/NomInstrument", "Default_Preset"},
              {"save/P1/B0/I0/Parametres", ""},
              {"save/P0/B1/NomBanque", "S"},
              {"save/P0/B1/I0/NomInstrument", "Default_Preset"},
              {"save/P0/B1/I0/Parametres", ""}}}),
       {}},
      {"a sub-bank whose last preset a deletion never finished removing gets its default preset",
       join({bank("P0", "A"), {{"save/P0/B1/NomBanque", "S"}, {"save/P0/B1/.deleting-I0-3fa2/NomInstrument", "Gone"},
                                {"save/P0/B1/.deleting-I0-3fa2/Parametres", "VOLUME 1\n"}}}),
       join({bank("P0", "A"), {{"save/P0/B1/NomBanque", "S"}, {"save/P0/B1/I0/NomInstrument", "Default_Preset"},
                                {"save/P0/B1/I0/Parametres", ""}}}),
       {},
       {"Library repair: removed save/P0/B1/.deleting-I0-3fa2, left by a change that never finished"}},
  };
  // The same checks as the full repair, without the second pass.
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    makeTree(data.root(), c.before);
    // The logger is const: it is only constructed to register itself, and sorted() is a const
    // member.
    const RepairLogLines log;
    // The Remnants reach is passed here. In the gap case, save/P0/B2 becomes B1 first, so its
    // preset is logged as save/P0/B1/I3 before becoming I0.
    const LibraryRepairReport report = repairLibraryTree(settings, RepairReach::Remnants);
    EXPECT_EQ(treeContents(data.root(), data.file("save")), c.after);
    EXPECT_EQ(report.keptAside, c.keptAside);
    std::vector<std::string> logged = c.logged;
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(log.sorted(), logged);
  }
}

// An entry a killed change left hidden can meet, once put back, an entry
// that took its name meanwhile: at every level the later one gets the first
// free name, on disk and in the lists, and the log says so. Whether the
// start is alone (the whole tree repaired) or beside another process.
TEST(LibraryRepair, AnEntryPutBackBesideOneOfItsNameGetsAUniqueName) {
  // This is not const because each BankLibrary is given its address.
  PresetFileSettings settings = makeInstrumentFileSettings();
  // The same leftovers are checked once with a single library and once with a second library
  // already running beside it.
  for (const bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "a lone start" : "a start beside another process");
    TestDataFolder data;
    // Bank P0 "Keys" holds Main/Init, and bank P1 "Pads" holds Main/Soft. Each parked entry below
    // collides with one of these names.
    LibraryTree tree(data);
    tree.addBank(0, "Keys");
    tree.addSubBank(0, 0, "Main");
    tree.addPreset(0, 0, 0, "Init", "VOLUME 0.1\n");
    tree.addBank(1, "Pads");
    tree.addSubBank(1, 0, "Main");
    tree.addPreset(1, 0, 0, "Soft", "VOLUME 0.2\n");
    std::unique_ptr<BankLibrary> other;
    // The other library is created before the leftovers appear, so its lists show only the tree as
    // it was. The start below then happens beside it.
    if (!alone) other = std::make_unique<BankLibrary>(&settings);
    // What a kill in the middle of three renumberings left, named as entries
    // that are there meanwhile: a factory bank, a sub-bank and a preset.
    makeTree(data.root(), {{"save/2/NomPreset", "Pads FACTORY"},
                           {"save/2/B0/NomBanque", "Main"},
                           {"save/2/B0/I0/NomInstrument", "Init"},
                           {"save/2/B0/I0/Parametres", "VOLUME 0.3\n"},
                           {"save/P0/1/NomBanque", "Main"},
                           {"save/P0/1/I0/NomInstrument", "Init"},
                           {"save/P0/1/I0/Parametres", "VOLUME 0.4\n"},
                           {"save/P1/B0/1/NomInstrument", "Soft"},
                           {"save/P1/B0/1/Parametres", "VOLUME 0.5\n"}});

    // The logger is registered before the library starts, because the start is what runs the
    // repair.
    RepairLogLines log;
    // Constructing the library is the start that puts the parked folders back and renames them.
    BankLibrary library(&settings);
    // The listed form is "bank { sub-bank: presets }". The parked bank "2" comes back as P2 named
    // "Pads0", the sub-bank as B1 named "Main0", and the preset as I1 named "Soft0". In each case
    // the colliding name gets a '0' added.
    EXPECT_EQ(testing::listedEntries(library),
              "Keys { Main: Init Main0: Init } Pads { Main: Soft Soft0 } Pads0 { Main: Init } ");
    // The name file is rewritten with a trailing NUL, and the bank's " FACTORY" token is kept
    // after the new name, which makes 14 bytes.
    EXPECT_EQ(readBytes(tree.bank(2).getChildFile("NomPreset")), std::string("Pads0 FACTORY\0", 14));
    EXPECT_EQ(readBytes(tree.subBank(0, 1).getChildFile("NomBanque")), std::string("Main0\0", 6));
    EXPECT_EQ(readBytes(tree.preset(1, 0, 1).getChildFile("NomInstrument")), std::string("Soft0\0", 6));
    // The Parametres of each put-back entry are unchanged, so each renamed entry kept its own
    // sound.
    EXPECT_EQ(tree.parameters(2, 0, 0), "VOLUME 0.3\n");
    EXPECT_EQ(tree.parameters(0, 1, 0), "VOLUME 0.4\n");
    EXPECT_EQ(tree.parameters(1, 0, 1), "VOLUME 0.5\n");
    // Each expected line only has to appear somewhere in the log. Other lines are allowed.
    for (const char* line :
         {"Library repair: save/2 is now save/P2",
          "Library repair: the bank in save/P2 bore the name \"Pads\" of another one before it; it is now named "
          "\"Pads0\"",
          "Library repair: the sub-bank in save/P0/B1 bore the name \"Main\" of another one before it; it is "
          "now named \"Main0\"",
          "Library repair: the preset in save/P1/B0/I1 bore the name \"Soft\" of another one before it; it "
          "is now named \"Soft0\""})
      EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), line), log.lines.end()) << line;
    // The running library must sync with a result of 0 and then list exactly what the new library
    // lists, renamed entries included.
    if (other) {
      EXPECT_EQ(other->syncWithOtherInstances(), 0);
      EXPECT_EQ(testing::listedEntries(*other), testing::listedEntries(library)) << "the other process is told";
    }
  }
}

// treeChanged is expected true only where the repair changed something the lists show. Removing a
// stray file leaves it false, while closing a gap or adding a missing name file sets it.
TEST(LibraryRepair, SaysWhetherTheListsCanDiffer) {
  const PresetFileSettings settings = makeInstrumentFileSettings();
  struct Case {
    const char* what;
    TreeContents before;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"a sound tree", join({kControl, bank("P0", "A")}), false},
      {"only a stray file", join({kControl, bank("P0", "A"), {{"save/notes.txt", "x"}}}), false},
      {"a gap", join({kControl, bank("P1", "A")}), true},
      {"a missing name file", presetHolding({{"Parametres", "1"}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    makeTree(data.root(), c.before);
    EXPECT_EQ(repairLibraryTree(settings).treeChanged, c.changed);
  }
}

}  // namespace
}  // namespace lumo::presets
