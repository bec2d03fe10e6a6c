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
using testing::withChecksum;
using testing::writeBytes;

// Members are initialized in declaration order. `data` must come before `tree`, which is built
// over it.
class LibrarySnapshotTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();

  // The snapshot and the session marker sit in the data folder root, beside "save".
  juce::File snapshotFile() const { return data.file("ambt.dat"); }
  juce::File sessionFile() const { return data.file("session.dat"); }

  // Builds bank b with one sub-bank "Main" and one preset per name, numbered from 0, each with the
  // same Parametres.
  void addBank(int b, const std::string& name, const std::vector<std::string>& presets = {"Init"}) {
    tree.addBank(b, name);
    tree.addSubBank(b, 0, "Main");
    for (std::size_t i = 0; i < presets.size(); ++i) tree.addPreset(b, 0, int(i), presets[i], "VOLUME 0.5\n");
  }
  // The snapshot of one user bank with sub-bank Main and the given presets.
  static std::string bankChunks(const std::string& name, const std::vector<std::string>& presets = {"Init"}) {
    // The counts are two digits written as "0" plus the number, which only holds for fewer than
    // ten presets. For example, {"c0", "c1"} gives NBPR "02".
    std::string bytes = chunk("BANK", name) + chunk("TYPE", "USER") + chunk("NBSB", "01") + chunk("SBNK", "Main") +
                        chunk("NBPR", "0" + std::to_string(presets.size()));
    for (const std::string& preset : presets) bytes += chunk("PRST", preset);
    return bytes;
  }
  // Names are collected for the real banks only, from index 0 up to realBankCount().
  static std::vector<std::string> bankNames(const BankLibrary& library) {
    std::vector<std::string> names;
    for (int32_t b = 0; b < library.realBankCount(); ++b) names.push_back(library.getBankName(b));
    return names;
  }
};

// The expected layout is: a stamp, the bank count, then for each bank its name, its type, the
// sub-bank count and, for each sub-bank, its name, preset count and preset names. The whole is
// wrapped with a checksum. The third argument of addBank makes the bank FACTORY.
TEST_F(LibrarySnapshotTest, TheSnapshotOfASmallTreeHasExactlyTheseBytes) {
  tree.addBank(0, "Keys", true);
  tree.addSubBank(0, 0, "Bass");
  tree.addPreset(0, 0, 0, "Lead1");
  tree.addPreset(0, 0, 1, "Lead2");
  const std::string expected =
      withChecksum(chunk("LUMO", "0000") + chunk("NBBK", "01") + chunk("BANK", "Keys") + chunk("TYPE", "FACTORY") +
                   chunk("NBSB", "01") + chunk("SBNK", "Bass") + chunk("NBPR", "02") + chunk("PRST", "Lead1") +
                   chunk("PRST", "Lead2"));
  {
    BankLibrary library(&settings);
    // No session marker exists, so the start builds the lists from the tree and writes the
    // snapshot from them.
    EXPECT_EQ(readBytes(snapshotFile()), expected) << "written at the start, from the tree";
    // While a library is running, no session marker exists.
    EXPECT_FALSE(sessionFile().exists());
  }
  EXPECT_EQ(readBytes(snapshotFile()), expected) << "written again at the release";
  EXPECT_TRUE(sessionFile().existsAsFile()) << "the only process leaves the session marker";
}

// Each case writes the raw bytes of a bank's name file. The snapshot must always hold the name
// "Solo", and the type must be FACTORY only when the second token is exactly "FACTORY". That token
// may follow a space or a line break, and a trailing NUL does not matter. "FACTORYX" and lowercase
// "factory" stay USER.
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
    // The bytes are written directly instead of through addBank, so the name file holds exactly
    // the case's bytes.
    writeBytes(caseTree.bank(0).getChildFile("NomPreset"), nameFile);
    caseTree.addSubBank(0, 0, "S");
    caseTree.addPreset(0, 0, 0, "P");
    BankLibrary library(&settings);
    EXPECT_NE(readBytes(caseData.file("ambt.dat")).find(chunk("BANK", "Solo") + chunk("TYPE", type)),
              std::string::npos);
    EXPECT_EQ(library.isUserBank(0), type == "USER");
  }
}

// The snapshot names a bank that the tree does not have, so the resulting list shows which source
// the start read.
TEST_F(LibrarySnapshotTest, AStartTrustsTheSnapshotOnlyAfterASessionMarker) {
  addBank(0, "FromTree");
  const std::string snapshot = withChecksum(chunk("LUMO", "1234") + chunk("NBBK", "01") + bankChunks("FromSnapshot"));

  writeBytes(snapshotFile(), snapshot);
  writeBytes(sessionFile(), "");
  {
    BankLibrary library(&settings);
    EXPECT_EQ(bankNames(library), std::vector<std::string>{"FromSnapshot"});
    // A trusted snapshot also passes its stamp on to the library.
    EXPECT_EQ(std::string(library.stamp().data(), 4), "1234");
    EXPECT_FALSE(sessionFile().exists()) << "used up by the start";
  }

  // The same snapshot without a marker is ignored: the tree's bank is listed, and the snapshot is
  // rewritten from the tree with stamp "0000".
  writeBytes(snapshotFile(), snapshot);
  sessionFile().deleteFile();
  BankLibrary library(&settings);
  EXPECT_EQ(bankNames(library), std::vector<std::string>{"FromTree"});
  EXPECT_EQ(readBytes(snapshotFile()),
            withChecksum(chunk("LUMO", "0000") + chunk("NBBK", "01") + bankChunks("FromTree")));
}

// Each damage is caught on its own: the snapshot carries a checksum, and
// where a case recomputes it, the reader's own checks must find the damage.
TEST_F(LibrarySnapshotTest, ADamagedSnapshotIsRebuiltFromTheTree) {
  // Bank C has two presets, so count and name damage can be placed in the last bank.
  addBank(0, "A");
  addBank(1, "B");
  addBank(2, "C", {"c0", "c1"});
  const std::string head = chunk("LUMO", "0000");
  const std::string body =
      head + chunk("NBBK", "03") + bankChunks("A") + bankChunks("B") + bankChunks("C", {"c0", "c1"});
  const std::string whole = withChecksum(body);
  // `from` must occur in `bytes`. Otherwise find returns npos and std::string::replace throws
  // std::out_of_range.
  auto replaced = [](std::string bytes, const std::string& from, const std::string& to) {
    return bytes.replace(bytes.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Most cases keep a valid checksum or none, so the damage must be caught by the reader's own
  // parsing rather than by the checksum.
  const std::vector<Case> cases = {
      {"no bank", withChecksum(head + chunk("NBBK", "00"))},
      {"a count without digits", withChecksum(head + chunk("NBBK", "xx"))},
      {"a sub-bank count of zero",
       withChecksum(head + chunk("NBBK", "01") + chunk("BANK", "A") + chunk("TYPE", "USER") + chunk("NBSB", "00"))},
      {"cut inside the third bank", body.substr(0, body.size() - 9)},
      {"cut inside the checksum", whole.substr(0, whole.size() - 3)},
      {"the third bank missing", withChecksum(head + chunk("NBBK", "03") + bankChunks("A") + bankChunks("B"))},
      {"a chunk of the wrong kind",
       withChecksum(head + chunk("NBBK", "01") + chunk("BANQ", "A") + chunk("TYPE", "USER") + chunk("NBSB", "01") +
                    chunk("SBNK", "Main") + chunk("NBPR", "01") + chunk("PRST", "Init"))},
      {"a name no name file can hold", withChecksum(head + chunk("NBBK", "01") + bankChunks("A B"))},
      {"a length past the end", head + chunk("NBBK", "01") + std::string("BANK\x01\x00", 6) + "A"},
      {"another file's tag", withChecksum(chunk("XXXX", "0000") + body.substr(head.size()))},
      {"nothing at all", ""},
      {"a count's digit damaged, checksum and all",
       withChecksum(replaced(body, chunk("NBPR", "02"), chunk("NBPR", "2 ")))},
      {"a count's digit damaged on disk", replaced(whole, chunk("NBPR", "02"), chunk("NBPR", "2 "))},
      {"a name's byte damaged on disk", replaced(whole, chunk("PRST", "c1"), chunk("PRST", "c2"))},
      {"a checksum that does not match", body + chunk("CSUM", "0123456789abcdef")},
      {"more after the checksum", whole + chunk("PRST", "c2")},
      {"one byte after the checksum", whole + "x"},
      {"an earlier version's snapshot, without a checksum", body},
  };
  // A marker is written before each start because each start uses it up. Without the marker, the
  // snapshot would be ignored instead of tested.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(snapshotFile(), c.bytes);
    writeBytes(sessionFile(), "");
    BankLibrary library(&settings);
    // Whatever the damage, the start must fall back to the tree's three banks, C's second preset
    // and bank indexes, and rewrite exactly `whole`.
    EXPECT_EQ(bankNames(library), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(library.getPresetName(2, 0, 1), "c1");
    EXPECT_EQ(library.bankAt(2)->index, 2);
    EXPECT_EQ(readBytes(snapshotFile()), whole);
  }
}

// One changed character in a snapshot the library wrote itself: "60" read
// as "6 " listed 6 presets of 60 for the whole session.
TEST_F(LibrarySnapshotTest, OneDamagedByteNeverShortensTheLists) {
  // The names run from p100 to p159, all the same length, and the last one is checked below.
  std::vector<std::string> presets;
  for (int i = 0; i < 60; ++i) presets.push_back("p" + std::to_string(100 + i));
  addBank(0, "Big", presets);
  { BankLibrary cleanSession(&settings); }
  ASSERT_TRUE(sessionFile().existsAsFile());
  std::string bytes = readBytes(snapshotFile());
  const std::size_t count = bytes.find(chunk("NBPR", "60"));
  ASSERT_NE(count, std::string::npos);
  // Position 7 of the count chunk is its second digit, so "60" becomes "6 ".
  bytes[count + 7] = ' ';
  writeBytes(snapshotFile(), bytes);

  BankLibrary library(&settings);
  // All 60 presets must still be listed, so the damaged count was not taken as 6.
  EXPECT_EQ(library.getPresetCount(0, 0), 60);
  EXPECT_EQ(library.getPresetName(0, 0, 59), "p159");
}

// Folders a process left in the middle of a change hide entries from the
// lists: a start repairs them whatever the session marker says, and a
// release that sees them leaves no marker.
TEST_F(LibrarySnapshotTest, LeftoversOfAChangeAreRepairedWhateverTheSessionMarkerSays) {
  struct Case {
    const char* what;
    std::function<void(const juce::File& save)> leave;
    int presetsListed;
  };
  auto move = [](const juce::File& from, const std::string& to) {
    ASSERT_TRUE(from.moveFileTo(from.getSiblingFile(to)));
  };
  // The tree holds six presets: A/Main m0 m1, A/More x0 x1 and B/Main m0 m1. In each case six are
  // listed afterwards: parked or shifted entries are found again, and half-made presets are not
  // added.
  const std::vector<Case> cases = {
      {"a bank parked under a bare number", [&](const juce::File& save) { move(save.getChildFile("P1"), "1"); }, 6},
      {"a sub-bank parked under a bare number",
       [&](const juce::File& save) { move(save.getChildFile("P0/B1"), "7"); }, 6},
      {"a preset parked under a bare number",
       [&](const juce::File& save) { move(save.getChildFile("P1/B0/I0"), "0"); }, 6},
      {"a bank behind a gap", [&](const juce::File& save) { move(save.getChildFile("P1"), "P4"); }, 6},
      {"a bank under the repair's passing name",
       [&](const juce::File& save) { move(save.getChildFile("P1"), ".renumbering-1"); }, 6},
      {"a bank its creation never finished",
       [&](const juce::File& save) {
         writeBytes(save.getChildFile(".creating-P2-4242/NomPreset"), "Half");
         writeBytes(save.getChildFile(".creating-P2-4242/B0/NomBanque"), "Main");
       },
       6},
      {"a preset its creation never finished",
       [&](const juce::File& save) { writeBytes(save.getChildFile("P0/B0/.creating-I2-7/NomInstrument"), "Half"); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In one pass the leftover appears while a library runs, so the release sees it. In the other
    // it appears after a clean release, so the next start holds a marker and could trust a stale
    // snapshot.
    for (const bool whileRunning : {false, true}) {
      SCOPED_TRACE(whileRunning ? "left while a process ran" : "left after a clean session");
      TestDataFolder caseData;
      LibraryTree caseTree(caseData);
      for (int b = 0; b < 2; ++b) {
        caseTree.addBank(b, b == 0 ? "A" : "B");
        caseTree.addSubBank(b, 0, "Main");
        caseTree.addPreset(b, 0, 0, "m0");
        caseTree.addPreset(b, 0, 1, "m1");
      }
      caseTree.addSubBank(0, 1, "More");
      caseTree.addPreset(0, 1, 0, "x0");
      caseTree.addPreset(0, 1, 1, "x1");
      {
        BankLibrary session(&settings);
        // The leftover is made while `session` still lives, before its release.
        if (whileRunning) c.leave(caseData.file("save"));
      }
      if (whileRunning) {
        EXPECT_FALSE(caseData.file("session.dat").exists()) << "the release saw what no list shows";
      } else {
        ASSERT_TRUE(caseData.file("session.dat").existsAsFile());
        c.leave(caseData.file("save"));
      }
      BankLibrary library(&settings);
      int32_t presets = 0;
      for (int32_t b = 0; b < library.realBankCount(); ++b)
        for (int32_t s = 0; s < library.getSubBankCount(b); ++s) presets += library.getPresetCount(b, s);
      EXPECT_EQ(presets, c.presetsListed);
      // The JUCE wildcard ".*" matches names starting with a dot, and the search is recursive.
      // Zero results means no hidden folder is left anywhere under "save".
      EXPECT_EQ(caseData.file("save").findChildFiles(juce::File::findDirectories, true, ".*").size(), 0)
          << "the half-made folder went";
      // Bank A's second sub-bank is back, including where it was parked under "7".
      EXPECT_EQ(library.getSubBankCount(0), 2);
    }
  }
}

TEST_F(LibrarySnapshotTest, TheReleaseWritesWhatTheDiskHoldsAndMarksTheSessionWhenLast) {
  addBank(0, "A");
  // The two libraries stand for two processes sharing one data folder.
  auto first = std::make_unique<BankLibrary>(&settings);
  auto second = std::make_unique<BankLibrary>(&settings);
  addBank(1, "AddedBehindTheLists");
  // The release of the second library writes the snapshot from the disk, so the bank added behind
  // the lists is in it.
  second.reset();
  EXPECT_FALSE(sessionFile().exists()) << "another process still runs";
  EXPECT_NE(readBytes(snapshotFile()).find(chunk("BANK", "AddedBehindTheLists")), std::string::npos);
  // Only the last release leaves the marker.
  first.reset();
  EXPECT_TRUE(sessionFile().existsAsFile());
}

// The cases share one tree. Each ends with a clean session that leaves a marker, and then the
// change that makes the snapshot wrong.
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
  // After the whole tree was removed, the start must have created the default bank with its
  // default sub-bank.
  BankLibrary library(&settings);
  EXPECT_EQ(library.getSubBankName(0, 0), "Default_SubBank") << "the repair came before the walk";
}

TEST_F(LibrarySnapshotTest, ASessionThatLeftTheTreeDamagedMakesTheNextStartRepair) {
  addBank(0, "Zulu");
  addBank(1, "Alpha");
  {
    // The banks Zulu and Alpha are out of order, so sortBanks has to renumber them.
    BankLibrary library(&settings);
    // A file "0" blocks the renumbering of a sort (a folder of that name
    // would be put back in place as a bank a killed change parked).
    writeBytes(data.file("save").getChildFile("0"), "x");
    library.sortBanks();
  }
  // No marker means the next start walks and repairs the tree instead of trusting the snapshot.
  EXPECT_FALSE(sessionFile().exists()) << "a folder operation failed";
  {
    BankLibrary library(&settings);
    // A name file removed during the session must be seen by the release.
    ASSERT_TRUE(tree.preset(0, 0, 0).getChildFile("NomInstrument").deleteFile());
  }
  EXPECT_FALSE(sessionFile().exists()) << "the release found a preset without its name";
  BankLibrary library(&settings);
  EXPECT_EQ(library.getPresetName(0, 0, 0), "Default_Preset");
  // The next start wrote the default name to disk, so nothing is reported as damaged.
  EXPECT_TRUE(library.damagedEntries().empty()) << "repaired, not only listed";
}

TEST_F(LibrarySnapshotTest, ASnapshotThatCannotBeWrittenIsNeverTrusted) {
  addBank(0, "A");
  {
    BankLibrary library(&settings);
    // A folder of that name cannot be replaced by the snapshot.
    snapshotFile().deleteFile();
    // A folder now sits where the snapshot file should be, so the release cannot write it. It must
    // then leave no marker, and the next start will not read that path.
    writeBytes(snapshotFile().getChildFile("blocker"), "x");
  }
  EXPECT_FALSE(sessionFile().exists());
}

}  // namespace
}  // namespace lumo::presets
