// The library when the disk refuses: folders whose entries cannot change and
// files that cannot grow. An operation that fails says so and leaves the
// library as it was, in its lists and on disk, as a fresh start reads it back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetFileSettings.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/LibraryTree.h"

namespace lumo::presets {
namespace {

using testing::FileSizeLimit;
using testing::LibraryTree;
using testing::LockedFolder;
using testing::TestDataFolder;
using testing::TreeContents;

class LibraryFailureTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  LibraryTree tree{data};
  PresetFileSettings settings = makeInstrumentFileSettings();

  // A {Main: Init, Lead; Other: Solo}, B {Main: Init}, C {Main: Init}.
  void buildTree() {
    for (int b = 0; b < 3; ++b) {
      tree.addBank(b, std::string(1, char('A' + b)));
      tree.addSubBank(b, 0, "Main");
      tree.addPreset(b, 0, 0, "Init", "VOLUME 0." + std::to_string(b + 1) + "\n");
    }
    tree.addPreset(0, 0, 1, "Lead", "CUT_OFF 0.7\n");
    tree.addSubBank(0, 1, "Other");
    tree.addPreset(0, 1, 0, "Solo", "TUNE 0.25\n");
  }

  // Lists read back from the disk, and the disk itself, for a fresh tree.
  TreeContents freshTree() {
    data.file("save").deleteRecursively();
    buildTree();
    return testing::bankFolders(data);
  }
  static std::string shown(const BankLibrary& library) { return testing::listedEntries(library); }
  TreeContents banksOnDisk() const { return testing::bankFolders(data); }
};

constexpr const char* kBuilt = "A { Main: Init Lead Other: Solo } B { Main: Init } C { Main: Init } ";

// A deletion that meets a folder it cannot empty removes nothing at all: the
// folders ahead of the locked one included, and the numbering of the others.
TEST_F(LibraryFailureTest, ADeletionThatCannotFinishChangesNothing) {
  struct Case {
    const char* what;
    std::function<juce::File(const LibraryTree&)> locked;
    std::function<int32_t(BankLibrary&)> remove;
  };
  const std::vector<Case> cases = {
      {"bank, its second sub-bank locked", [](const LibraryTree& t) { return t.subBank(0, 1); },
       [](BankLibrary& l) { return l.deleteBank(0); }},
      {"bank, a preset folder locked", [](const LibraryTree& t) { return t.preset(0, 0, 1); },
       [](BankLibrary& l) { return l.deleteBank(0); }},
      {"sub-bank, its second preset locked", [](const LibraryTree& t) { return t.preset(0, 0, 1); },
       [](BankLibrary& l) { return l.deleteSubBank(0, 0); }},
      {"preset, its own folder locked", [](const LibraryTree& t) { return t.preset(0, 0, 0); },
       [](BankLibrary& l) { return l.deletePreset(0, 0, 0); }},
      {"preset, the sub-bank locked", [](const LibraryTree& t) { return t.subBank(0, 0); },
       [](BankLibrary& l) { return l.deletePreset(0, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TreeContents before = freshTree();
    {
      BankLibrary library(&settings);
      ASSERT_EQ(shown(library), kBuilt);
      LockedFolder lock(c.locked(tree));
      if (!lock.locked()) GTEST_SKIP() << "no way to lock a folder here";
      EXPECT_NE(c.remove(library), 0);
      EXPECT_EQ(shown(library), kBuilt);
    }
    EXPECT_EQ(banksOnDisk(), before);
    BankLibrary reloaded(&settings);
    EXPECT_EQ(shown(reloaded), kBuilt);
  }
}

// A new bank whose files cannot be written whole (no room for a file, or
// no folder can be made) leaves nothing behind, and the next one takes the
// number it would have had.
TEST_F(LibraryFailureTest, ABankThatCannotBeCreatedLeavesNothing) {
  struct Case {
    const char* what;
    bool lockSave;
    rlim_t fileLimit;
  };
  const Case cases[] = {{"files cannot grow", false, 0}, {"the library folder is locked", true, RLIM_INFINITY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TreeContents before = freshTree();
    {
      BankLibrary library(&settings);
      std::string bank = "New", sub = "S", preset = "P";
      {
        std::optional<LockedFolder> lock;
        if (c.lockSave && !lock.emplace(data.file("save")).locked()) GTEST_SKIP() << "no way to lock a folder here";
        const FileSizeLimit limit(c.fileLimit);
        EXPECT_NE(library.createBank(bank, sub, preset), 0);
      }
      EXPECT_EQ(shown(library), kBuilt);
      EXPECT_EQ(banksOnDisk(), before);
      // No staging folder stays behind either.
      EXPECT_EQ(data.file("save").findChildFiles(juce::File::findDirectories, false, "*").size(), 3);

      std::string again = "New", sub2 = "S", preset2 = "P";
      ASSERT_EQ(library.createBank(again, sub2, preset2), 0);
      EXPECT_EQ(shown(library), std::string(kBuilt) + "New { S: P } ");
    }
    BankLibrary reloaded(&settings);
    EXPECT_EQ(shown(reloaded), std::string(kBuilt) + "New { S: P } ");
    EXPECT_EQ(tree.bankName(3), "New");
  }
}

// A sub-bank or preset that cannot be made whole (its folder, its name file
// or, for a sub-bank, its first preset) leaves nothing behind: no entry
// under a default name, no empty sub-bank. The next one takes its place.
TEST_F(LibraryFailureTest, ASubBankOrPresetThatCannotBeCreatedLeavesNothing) {
  struct Case {
    const char* what;
    std::function<juce::File(const LibraryTree&)> locked;  // or none
    rlim_t fileLimit;
    std::function<int32_t(BankLibrary&)> create;
    const char* created;  // the listing once the creation succeeds
  };
  auto newSubBank = [](BankLibrary& l) {
    std::string sub = "New", preset = "LongName";
    return l.createSubBank(sub, preset, 0);
  };
  auto newPreset = [](BankLibrary& l) {
    std::string preset = "LongName";
    return l.createPreset(preset, 0, 1);
  };
  constexpr const char* kWithSubBank =
      "A { Main: Init Lead New: LongName Other: Solo } B { Main: Init } C { Main: Init } ";
  constexpr const char* kWithPreset = "A { Main: Init Lead Other: LongName Solo } B { Main: Init } C { Main: Init } ";
  const std::vector<Case> cases = {
      {"sub-bank, files cannot grow", nullptr, 0, newSubBank, kWithSubBank},
      {"sub-bank, its name fits but not its first preset's", nullptr, 3, newSubBank, kWithSubBank},
      {"sub-bank, the bank folder locked", [](const LibraryTree& t) { return t.bank(0); }, RLIM_INFINITY, newSubBank,
       kWithSubBank},
      {"preset, files cannot grow", nullptr, 0, newPreset, kWithPreset},
      {"preset, the sub-bank folder locked", [](const LibraryTree& t) { return t.subBank(0, 1); }, RLIM_INFINITY,
       newPreset, kWithPreset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TreeContents before = freshTree();
    {
      BankLibrary library(&settings);
      {
        std::optional<LockedFolder> lock;
        if (c.locked && !lock.emplace(c.locked(tree)).locked()) GTEST_SKIP() << "no way to lock a folder here";
        const FileSizeLimit limit(c.fileLimit);
        EXPECT_NE(c.create(library), 0);
      }
      EXPECT_EQ(shown(library), kBuilt);
      EXPECT_EQ(banksOnDisk(), before);
      ASSERT_EQ(c.create(library), 0);
      EXPECT_EQ(shown(library), c.created);
    }
    BankLibrary reloaded(&settings);
    EXPECT_EQ(shown(reloaded), c.created);
  }
}

// A file layer that meets a FIFO where a library file should be opens
// nothing: reading a name or a preset never waits for a writer.
TEST_F(LibraryFailureTest, SpecialFilesAreNeverOpened) {
  buildTree();
  const juce::File parameters = tree.preset(0, 0, 1).getChildFile("Parametres");
  const juce::File name = tree.preset(0, 1, 0).getChildFile("NomInstrument");
  for (const juce::File& f : {parameters, name}) {
    f.deleteFile();
    ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0644), 0);
  }
  BankLibrary library(&settings);
  EXPECT_EQ(library.getPresetName(0, 0, 1), "Lead");
  EXPECT_EQ(library.openPresetFileForRead(0, 0, 1), nullptr);
  EXPECT_NE(library.openPresetFileForRead(0, 0, 0), nullptr);
}

}  // namespace
}  // namespace lumo::presets
