// Bank files: byte-exact export of a small bank, import into a new bank
// folder, kinds of export, sub-bank sorting and hostile files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChunkBytes.h"
#include "tests/support/LibraryTree.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/RecordingUserDialogs.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::TestDataFolder;
using testing::chunk;


// Exercises PresetBank's bank files. exportToFile writes a bank, sub-bank or single preset of bank
// folder 0 as a flat run of tagged chunks. readBankFile followed by writeAsNewBankFolder turns
// such bytes back into a bank folder. The fixture owns a temporary data folder, a LibraryTree that
// builds and reads folders inside it, and instrument file settings. It also holds a recorder that
// captures every warning while ScopedUserDialogs lives. Members are built in declaration order, so
// data exists before tree, and dialogs before scopedDialogs.
class BankFileTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();
  RecordingUserDialogs dialogs;
  ScopedUserDialogs scopedDialogs{dialogs};

  void buildKeysBank() {
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    // Lead1 mixes header lines, an attribute, a comment, two parameters and a line without a
    // value. The expected chunks show only @ATTR, VOLUME and TUNE survive export.
    tree.addPreset(0, 0, 0, "Lead1",
                   "Nom du fichier      : Keys\r\nNom de la banque    : Bass\r\nNom de l'instrument : Lead1\r\n"
                   "@ATTR cat=bass\r\nVOLUME 7.500000e-01\r\n# a comment line\r\nTUNE 5.000000e-01\r\nDANGLING");
    tree.addSubBank(0, 1, "Pads");
    tree.addPreset(0, 1, 0, "Warm", "CUT_OFF 0.25\n");
    tree.addPreset(0, 1, 1, "Cold", "");
  }

  // Always exports bank 0. kind picks the scope, while s and i choose the sub-bank and preset
  // where the kind needs them. The file is opened before the export, so even a failed export
  // leaves a file that can be read back.
  int32_t exportTo(const std::string& fileName, int32_t kind, int32_t s, int32_t i) {
    auto file = CCPFileIO::create(&settings);
    EXPECT_EQ(file->openInDataFolder(fileName.c_str(), "wb"), 0);
    PresetBank bank(&settings);
    const int32_t result = bank.exportToFile(file.get(), kind, "save", 0, s, i);
    file->close();
    return result;
  }

  // Reads a bank file and, when that succeeded, writes it as bank folder n.
  int32_t import(const std::string& bytes, int32_t n, std::string* bankName = nullptr,
                 WarningDelivery warnings = WarningDelivery::WaitForUser) {
    testing::writeBytes(data.file("in.lumobank"), bytes);
    auto file = CCPFileIO::create(&settings);
    EXPECT_EQ(file->openInDataFolder("in.lumobank", "rb"), 0);
    PresetBank bank(&settings);
    int32_t result = bank.readBankFile(file.get(), warnings);
    file->close();
    if (result == 0) result = bank.writeAsNewBankFolder(n);
    // The name is copied out even after a failure, from whatever the bank had parsed.
    if (bankName != nullptr) *bankName = bank.name();
    return result;
  }
};

// Counts are written as two decimal digits, and the header, comment and DANGLING lines are absent.
const std::string kLead1Chunks = chunk("PRST", "Lead1") + chunk("NBPA", "03") + chunk("PARA", "@ATTR") +
                                 chunk("PARV", "cat=bass") + chunk("PARA", "VOLUME") +
                                 chunk("PARV", "7.500000e-01") + chunk("PARA", "TUNE") +
                                 chunk("PARV", "5.000000e-01");

TEST_F(BankFileTest, ExportsASmallBankByteForByte) {
  buildKeysBank();
  ASSERT_EQ(exportTo("out.lumobank", 0, -1, -1), 0);
  const std::string expected = chunk("LUMO", "0000") + chunk("BANK", "Keys") + chunk("NBSB", "02") +
                               chunk("SBNK", "Bass") + chunk("NBPR", "01") + kLead1Chunks + chunk("SBNK", "Pads") +
                               chunk("NBPR", "02") + chunk("PRST", "Warm") + chunk("NBPA", "01") +
                               chunk("PARA", "CUT_OFF") + chunk("PARV", "0.25") + chunk("PRST", "Cold") +
                               chunk("NBPA", "00");
  EXPECT_EQ(testing::readBytes(data.file("out.lumobank")), expected);
}

// Kind 1 writes only sub-bank s, with NBSB 01. Kind 2 wraps one preset in its bank and sub-bank
// headers, with both counts at 01. Kind 3 writes nothing yet returns 0.
TEST_F(BankFileTest, ExportKindsChooseWhatIsWritten) {
  buildKeysBank();
  ASSERT_EQ(exportTo("sub.lumobank", 1, 0, -1), 0);
  EXPECT_EQ(testing::readBytes(data.file("sub.lumobank")),
            chunk("LUMO", "0000") + chunk("BANK", "Keys") + chunk("NBSB", "01") + chunk("SBNK", "Bass") +
                chunk("NBPR", "01") + kLead1Chunks);
  ASSERT_EQ(exportTo("one.lumobank", 2, 1, 1), 0);
  EXPECT_EQ(testing::readBytes(data.file("one.lumobank")),
            chunk("LUMO", "0000") + chunk("BANK", "Keys") + chunk("NBSB", "01") + chunk("SBNK", "Pads") +
                chunk("NBPR", "01") + chunk("PRST", "Cold") + chunk("NBPA", "00"));
  EXPECT_EQ(exportTo("none.lumobank", 3, 0, 0), 0);
  EXPECT_EQ(testing::readBytes(data.file("none.lumobank")), "");
  // A missing preset fails before a single chunk is written.
  EXPECT_EQ(exportTo("missing.lumobank", 2, 1, 7), fileio::kOpenFailed);
  EXPECT_EQ(testing::readBytes(data.file("missing.lumobank")), "");
}

// Imported parameter lines come back with \r\n endings, the attribute line is kept, and a
// well-formed file raises no dialog.
TEST_F(BankFileTest, ExportThenImportGivesTheSameTree) {
  buildKeysBank();
  ASSERT_EQ(exportTo("out.lumobank", 0, -1, -1), 0);
  ASSERT_EQ(import(testing::readBytes(data.file("out.lumobank")), 1), 0);
  EXPECT_EQ(tree.bankName(1), "Keys");  // an imported bank is a user bank
  EXPECT_EQ(tree.subBankName(1, 1), "Pads");
  EXPECT_EQ(tree.presetName(1, 1, 1), "Cold");
  EXPECT_EQ(tree.parameters(1, 0, 0), "@ATTR cat=bass\r\nVOLUME 7.500000e-01\r\nTUNE 5.000000e-01\r\n");
  EXPECT_EQ(tree.parameters(1, 1, 0), "CUT_OFF 0.25\r\n");
  EXPECT_EQ(tree.parameters(1, 1, 1), "");
  EXPECT_EQ(countBankFolders(settings), 2);
  EXPECT_TRUE(dialogs.shown().empty());
}

// The sorted order A, a, b matches byte comparison. Each sub-bank's index field and its folder
// under bank 0 follow the new order.
TEST_F(BankFileTest, SortingSubBanksRenumbersTheirFolders) {
  tree.addBank(0, "Bank");
  PresetBank bank(&settings);
  const std::vector<std::string> names = {"b", "A", "a"};
  for (int s = 0; s < 3; ++s) {
    tree.addSubBank(0, s, names[s]);
    auto sub = std::make_unique<PresetSubBank>(&settings);
    sub->setName(names[s]);
    bank.addSubBank(std::move(sub), "save\\P0", false);
  }
  EXPECT_EQ(bank.sortSubBanks("save\\P0"), 0);
  const std::vector<std::string> sorted = {"A", "a", "b"};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(bank.subBankAt(s)->name(), sorted[s]);
    EXPECT_EQ(bank.subBankAt(s)->index, s);
    EXPECT_EQ(tree.subBankName(0, s), sorted[s]);
  }
}

// Observed codes: -2 for an empty or truncated file, a chunk over 512 bytes, or a count larger
// than the rest of the file; -5 for a zero, unparsable or negative count; -1, with one warning,
// when the second chunk is not BANK.
TEST_F(BankFileTest, HostileFilesFailCleanlyAndWriteNothing) {
  const std::string head = chunk("LUMO", "0000") + chunk("BANK", "Evil");
  const std::string goodPreset = chunk("PRST", "P") + chunk("NBPA", "01") + chunk("PARA", "VOLUME") +
                                 chunk("PARV", "0.5");
  // The declared length is one byte over the limit, and that many bytes follow, so only the length
  // check can fail.
  std::string oversized = head + chunk("NBSB", "01");
  oversized += "SBNK";
  oversized.push_back('\x02');
  oversized.push_back('\x01');  // 513 bytes declared
  oversized += std::string(513, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"empty file", "", -2, false},
      {"second chunk is no BANK", chunk("LUMO", "0000") + chunk("BANX", "Evil"), -1, true},
      {"no sub-banks", head + chunk("NBSB", "00"), -5, false},
      {"garbage count", head + chunk("NBSB", "lots"), -5, false},
      {"negative preset count", head + chunk("NBSB", "01") + chunk("SBNK", "S") + chunk("NBPR", "-3"), -5, false},
      {"negative parameter count",
       head + chunk("NBSB", "01") + chunk("SBNK", "S") + chunk("NBPR", "01") + chunk("PRST", "P") +
           chunk("NBPA", "-1"),
       -5, false},
      {"ends inside a preset",
       head + chunk("NBSB", "01") + chunk("SBNK", "S") + chunk("NBPR", "02") + goodPreset + chunk("PRST", "Q"), -2,
       false},
      {"huge count, short file", head + chunk("NBSB", "2147483647") + chunk("SBNK", "S"), -2, false},
      {"chunk longer than 512 bytes", oversized, -2, false},
      {"truncated header", head + "NB", -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.forget();
    EXPECT_EQ(import(c.bytes, 0), c.code);
    EXPECT_EQ(dialogs.shown().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(dialogs.shown()[0].kind, RecordingUserDialogs::Kind::Warning);
      EXPECT_EQ(dialogs.shown()[0].title, "Import failed");
      EXPECT_EQ(dialogs.shown()[0].text, "Your file seems to be corrupted !");
      // The same warning can come without waiting for the user.
      dialogs.forget();
      EXPECT_EQ(import(c.bytes, 0, nullptr, WarningDelivery::WithoutWaiting), c.code);
      ASSERT_EQ(dialogs.shown().size(), 1u);
      EXPECT_EQ(dialogs.shown()[0].kind, RecordingUserDialogs::Kind::PostedWarning);
      EXPECT_EQ(dialogs.shown()[0].title, "Import failed");
    }
    // After any failure the save folder is either absent or empty, so not even an empty bank
    // folder reaches the library.
    EXPECT_FALSE(data.file("save").exists() && data.file("save").getNumberOfChildFiles(
                                                   juce::File::findFilesAndDirectories, "*") > 0);
  }
}

// Spaces, newlines and NUL in names and values become underscores, so a newline inside a value
// cannot start a second parameter. Slashes are kept, because names are written into files rather
// than used as folder names.
TEST_F(BankFileTest, FirstTagIsNotCheckedAndNamesStayInsideTheirFiles) {
  const std::string bytes = chunk("JUNK", "AB") + chunk("BANK", "../../etc\\x y") + chunk("NBSB", "01") +
                            chunk("SBNK", "/tmp/evil") + chunk("NBPR", "01") +
                            chunk("PRST", std::string("a\nb\0c", 5)) + chunk("NBPA", "01") +
                            chunk("PARA", "VOLUME") + chunk("PARV", "0.5\nTUNE 1");
  std::string name;
  ASSERT_EQ(import(bytes, 0, &name), 0);
  EXPECT_EQ(name, "../../etc\\x_y");
  EXPECT_EQ(tree.bankName(0), "../../etc\\x_y");
  EXPECT_EQ(tree.subBankName(0, 0), "/tmp/evil");
  EXPECT_EQ(tree.presetName(0, 0, 0), "a_b_c");
  EXPECT_EQ(tree.parameters(0, 0, 0), "VOLUME 0.5_TUNE_1\r\n");
  // Everything written lies in save\P0.
  EXPECT_EQ(data.root().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2);  // save, in.lumobank
  EXPECT_EQ(data.file("save").getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

// Importing into an index that already has a folder fails with -1 and keeps the old bank, while a
// free index succeeds.
TEST_F(BankFileTest, AnImportNeverReplacesAnExistingBankFolder) {
  tree.addBank(0, "Keep");
  const std::string bytes = chunk("LUMO", "0000") + chunk("BANK", "New") + chunk("NBSB", "01") +
                            chunk("SBNK", "S") + chunk("NBPR", "01") + chunk("PRST", "P") + chunk("NBPA", "00");
  EXPECT_EQ(import(bytes, 0), -1);
  EXPECT_EQ(tree.bankName(0), "Keep");
  EXPECT_EQ(data.file("save").getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
  EXPECT_EQ(import(bytes, 1), 0);
  EXPECT_EQ(tree.bankName(1), "New");
}

}  // namespace
}  // namespace lumo::presets
