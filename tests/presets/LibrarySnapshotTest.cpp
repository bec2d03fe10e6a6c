// The name snapshot "ambt.dat" and the session marker: its exact bytes, when
// a start trusts it, and that a damaged one is rebuilt from the tree.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChunkBytes.h"
#include "tests/support/LibraryTree.h"
#include "presets/BankLibrary.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {
namespace {

using testing::chunk;
using testing::LibraryTree;
using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;

class LibrarySnapshotTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();

  juce::File snapshotFile() const { return data.file("ambt.dat"); }
  juce::File sessionFile() const { return data.file("session.dat"); }

  void addBank(int b, const std::string& name, const std::vector<std::string>& presets = {"Init"}) {
    tree.addBank(b, name);
    tree.addSubBank(b, 0, "Main");
    for (std::size_t i = 0; i < presets.size(); ++i) tree.addPreset(b, 0, int(i), presets[i], "VOLUME 0.5\n");
  }
  // The snapshot of one user bank with sub-bank Main and the given presets.
  static std::string bankChunks(const std::string& name, const std::vector<std::string>& presets = {"Init"}) {
    std::string bytes = chunk("BANK", name) + chunk("TYPE", "USER") + chunk("NBSB", "01") + chunk("SBNK", "Main") +
                        chunk("NBPR", "0" + std::to_string(presets.size()));
    for (const std::string& preset : presets) bytes += chunk("PRST", preset);
    return bytes;
  }
  static std::vector<std::string> bankNames(const BankLibrary& library) {
    std::vector<std::string> names;
    for (int32_t b = 0; b < library.realBankCount(); ++b) names.push_back(library.getBankName(b));
    return names;
  }
};

TEST_F(LibrarySnapshotTest, TheSnapshotOfASmallTreeHasExactlyTheseBytes) {
  tree.addBank(0, "Keys", true);
  tree.addSubBank(0, 0, "Bass");
  tree.addPreset(0, 0, 0, "Lead1");
  tree.addPreset(0, 0, 1, "Lead2");
  const std::string expected = chunk("LUMO", "0000") + chunk("NBBK", "01") + chunk("BANK", "Keys") +
                               chunk("TYPE", "FACTORY") + chunk("NBSB", "01") + chunk("SBNK", "Bass") +
                               chunk("NBPR", "02") + chunk("PRST", "Lead1") + chunk("PRST", "Lead2");
  {
    BankLibrary library(&settings);
    EXPECT_EQ(readBytes(snapshotFile()), expected) << "written at the start, from the tree";
    EXPECT_FALSE(sessionFile().exists());
  }
  EXPECT_EQ(readBytes(snapshotFile()), expected) << "written again at the release";
  EXPECT_TRUE(sessionFile().existsAsFile()) << "the only process leaves the session marker";
}

TEST_F(LibrarySnapshotTest, ABankIsFactoryOnlyWhenItsSecondTokenSaysSo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Solo", "USER"},
      {std::string("Solo\0", 5), "USER"},
      {std::string("Solo FACTORY\0", 13), "FACTORY"},
      {"Solo\r\nFACTORY", "FACTORY"},
      {"Solo FACTORYX", "USER"},
      {"Solo factory", "USER"},
  };
  for (const auto& [nameFile, type] : cases) {
    SCOPED_TRACE(nameFile);
    TestDataFolder caseData;
    LibraryTree caseTree(caseData);
    writeBytes(caseTree.bank(0).getChildFile("NomPreset"), nameFile);
    caseTree.addSubBank(0, 0, "S");
    caseTree.addPreset(0, 0, 0, "P");
    BankLibrary library(&settings);
    EXPECT_NE(readBytes(caseData.file("ambt.dat")).find(chunk("BANK", "Solo") + chunk("TYPE", type)),
              std::string::npos);
    EXPECT_EQ(library.isUserBank(0), type == "USER");
  }
}

TEST_F(LibrarySnapshotTest, AStartTrustsTheSnapshotOnlyAfterASessionMarker) {
  addBank(0, "FromTree");
  const std::string snapshot = chunk("LUMO", "1234") + chunk("NBBK", "01") + bankChunks("FromSnapshot");

  writeBytes(snapshotFile(), snapshot);
  writeBytes(sessionFile(), "");
  {
    BankLibrary library(&settings);
    EXPECT_EQ(bankNames(library), std::vector<std::string>{"FromSnapshot"});
    EXPECT_EQ(std::string(library.stamp().data(), 4), "1234");
    EXPECT_FALSE(sessionFile().exists()) << "used up by the start";
  }

  writeBytes(snapshotFile(), snapshot);
  sessionFile().deleteFile();
  BankLibrary library(&settings);
  EXPECT_EQ(bankNames(library), std::vector<std::string>{"FromTree"});
  EXPECT_EQ(readBytes(snapshotFile()), chunk("LUMO", "0000") + chunk("NBBK", "01") + bankChunks("FromTree"));
}

TEST_F(LibrarySnapshotTest, ADamagedSnapshotIsRebuiltFromTheTree) {
  addBank(0, "A");
  addBank(1, "B");
  addBank(2, "C", {"c0", "c1"});
  const std::string head = chunk("LUMO", "0000");
  const std::string whole = head + chunk("NBBK", "03") + bankChunks("A") + bankChunks("B") + bankChunks("C", {"c0", "c1"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"no bank", head + chunk("NBBK", "00")},
      {"a count without digits", head + chunk("NBBK", "xx")},
      {"a sub-bank count of zero", head + chunk("NBBK", "01") + chunk("BANK", "A") + chunk("TYPE", "USER") +
                                       chunk("NBSB", "00")},
      {"cut inside the third bank", whole.substr(0, whole.size() - 9)},
      {"the third bank missing", head + chunk("NBBK", "03") + bankChunks("A") + bankChunks("B")},
      {"a chunk of the wrong kind", head + chunk("NBBK", "01") + chunk("BANQ", "A") + chunk("TYPE", "USER") +
                                        chunk("NBSB", "01") + chunk("SBNK", "Main") + chunk("NBPR", "01") +
                                        chunk("PRST", "Init")},
      {"a name no name file can hold", head + chunk("NBBK", "01") + bankChunks("A B")},
      {"a length past the end", head + chunk("NBBK", "01") + std::string("BANK\x01\x00", 6) + "A"},
      {"another file's tag", chunk("XXXX", "0000") + whole.substr(head.size())},
      {"nothing at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(snapshotFile(), c.bytes);
    writeBytes(sessionFile(), "");
    BankLibrary library(&settings);
    EXPECT_EQ(bankNames(library), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(library.getPresetName(2, 0, 1), "c1");
    EXPECT_EQ(library.bankAt(2)->index, 2);
    EXPECT_EQ(readBytes(snapshotFile()), whole);
  }
}

TEST_F(LibrarySnapshotTest, TheReleaseWritesWhatTheDiskHoldsAndMarksTheSessionWhenLast) {
  addBank(0, "A");
  auto first = std::make_unique<BankLibrary>(&settings);
  auto second = std::make_unique<BankLibrary>(&settings);
  addBank(1, "AddedBehindTheLists");
  second.reset();
  EXPECT_FALSE(sessionFile().exists()) << "another process still runs";
  EXPECT_NE(readBytes(snapshotFile()).find(chunk("BANK", "AddedBehindTheLists")), std::string::npos);
  first.reset();
  EXPECT_TRUE(sessionFile().existsAsFile());
}

TEST_F(LibrarySnapshotTest, ASnapshotWhoseBanksNoLongerFitTheTreeIsRebuilt) {
  addBank(0, "A");
  addBank(1, "B");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> banks;
    int32_t subBanksOfFirst;
  };
  // Each change follows the ones before.
  const std::vector<Case> cases = {
      {"a bank folder removed", [&] { tree.bank(1).deleteRecursively(); }, {"A"}, 1},
      {"a sub-bank folder added", [&] { tree.addSubBank(0, 1, "More"); }, {"A"}, 2},
      {"the whole tree removed", [&] { data.file("save").deleteRecursively(); }, {"Default_Bank"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { BankLibrary cleanSession(&settings); }
    ASSERT_TRUE(sessionFile().existsAsFile());
    c.change();
    BankLibrary library(&settings);
    EXPECT_EQ(bankNames(library), c.banks);
    EXPECT_EQ(library.getSubBankCount(0), c.subBanksOfFirst);
  }
  BankLibrary library(&settings);
  EXPECT_EQ(library.getSubBankName(0, 0), "Default_SubBank") << "the repair came before the walk";
}

TEST_F(LibrarySnapshotTest, ASessionThatLeftTheTreeDamagedMakesTheNextStartRepair) {
  addBank(0, "Zulu");
  addBank(1, "Alpha");
  {
    BankLibrary library(&settings);
    // A non-empty folder "0" blocks the renumbering of a sort.
    writeBytes(data.file("save").getChildFile("0").getChildFile("keep"), "x");
    library.sortBanks();
  }
  EXPECT_FALSE(sessionFile().exists()) << "a folder operation failed";
  {
    BankLibrary library(&settings);
    ASSERT_TRUE(tree.preset(0, 0, 0).getChildFile("NomInstrument").deleteFile());
  }
  EXPECT_FALSE(sessionFile().exists()) << "the release found a preset without its name";
  BankLibrary library(&settings);
  EXPECT_EQ(library.getPresetName(0, 0, 0), "Default_Preset");
  EXPECT_TRUE(library.damagedEntries().empty()) << "repaired, not only listed";
}

TEST_F(LibrarySnapshotTest, ASnapshotThatCannotBeWrittenIsNeverTrusted) {
  addBank(0, "A");
  {
    BankLibrary library(&settings);
    // A folder of that name cannot be replaced by the snapshot.
    snapshotFile().deleteFile();
    writeBytes(snapshotFile().getChildFile("blocker"), "x");
  }
  EXPECT_FALSE(sessionFile().exists());
}

}  // namespace
}  // namespace lumo::presets
