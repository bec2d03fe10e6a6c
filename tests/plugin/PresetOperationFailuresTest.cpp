// The plug-in's preset operations when the disk refuses: special files in
// the tree, read-only preset files, folders that cannot change and files
// that cannot grow. A failure is reported to the user and to the caller,
// and the library stays as it was on disk, as a fresh start reads it back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <memory>
#include <string>

#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/DiskFaults.h"

namespace {

using lumo::presets::RecordingUserDialogs;
using lumo::testing::FileSizeLimit;
using lumo::testing::LockedFolder;
using lumo::testing::SmallDisk;
using lumo::testing::TreeContents;

class PresetOperationFailuresTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  // Every preset file of the library with its bytes.
  TreeContents presetFilesOnDisk() const {
    TreeContents contents;
    for (const auto& [path, bytes] : banksOnDisk())
      if (path.size() >= 10 && path.compare(path.size() - 10, 10, "Parametres") == 0) contents[path] = bytes;
    return contents;
  }
  TreeContents banksOnDisk() const { return lumo::testing::bankFolders(data); }
  // The bank folders with every name file read as the name it holds: a save
  // rewrites the names of the entries it keeps, closed by a NUL.
  TreeContents namesAndFilesOnDisk() const {
    TreeContents contents = banksOnDisk();
    auto endsWith = [](const std::string& path, const std::string& end) {
      return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    for (auto& [path, bytes] : contents)
      if ((endsWith(path, "/NomPreset") || endsWith(path, "/NomBanque") || endsWith(path, "/NomInstrument")) &&
          !bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return contents;
  }
  static std::string shown(const BankLibrary& library) { return lumo::testing::listedEntries(library); }
  int warnings() const {
    int count = 0;
    for (const auto& box : dialogs.shown()) count += box.kind == RecordingUserDialogs::Kind::Warning;
    return count;
  }
};

constexpr const char* kBuilt = "Keys { Bass: Deep Sub Lead: Saw } Pads { Lead: Glass } ";

// A FIFO where the first preset's "Parametres" (and a name file) should be
// never holds the construction up: only regular files are opened.
TEST_F(PresetOperationFailuresTest, SpecialFilesNeverBlockTheConstruction) {
  buildLibrary();
  const juce::File fifos[] = {tree.preset(0, 0, 0).getChildFile("Parametres"),
                              tree.preset(1, 0, 0).getChildFile("NomInstrument")};
  for (const juce::File& f : fifos) {
    f.deleteFile();
    ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0644), 0);
  }
  // Should a reader be caught in a FIFO, a watchdog lets it go after a
  // minute (by opening the other end) so that the test fails instead of hanging.
  std::promise<void> built;
  std::atomic<bool> caught{false};
  std::thread watchdog([&, finished = built.get_future()] {
    if (finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      for (const juce::File& f : fifos) {
        const int end = ::open(f.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (end >= 0) caught = true, ::close(end);
      }
  });
  auto plugin = make();
  built.set_value();
  watchdog.join();
  EXPECT_FALSE(caught) << "the construction waited on a FIFO";
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 1);  // nothing to read: the sound stays
  EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 1), 0);
}

// A preset file the user made read-only is not replaced by a save; the save
// reports it and the other files stay as they were.
TEST_F(PresetOperationFailuresTest, ReadOnlyPresetFilesAreNotOverwritten) {
  buildLibrary();
  const juce::File file = tree.preset(0, 0, 1).getChildFile("Parametres");
  ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0444), 0);
  const TreeContents before = presetFilesOnDisk();
  auto plugin = make();
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 1), 0);  // Keys/Bass/Sub
  plugin->currentRecord()->volume = 0.9f;
  EXPECT_NE(plugin->presetSession().savePresetText(), 0);
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(presetFilesOnDisk(), before);
  EXPECT_EQ(current(*plugin), "Keys/Bass/Sub");

  ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0644), 0);
  EXPECT_EQ(plugin->presetSession().savePresetText(), 0);
  EXPECT_NE(tree.parameters(0, 0, 1).find("VOLUME 9.000000e-01"), std::string::npos);
}

// "Save as new bank" that cannot write its files whole (no room for a file
// or no folder to be made) removes what it made and says so; the next one
// takes the number and names the failed one would have had.
TEST_F(PresetOperationFailuresTest, ASaveAsNewBankThatFailsLeavesNothing) {
  struct Case {
    const char* what;
    rlim_t fileLimit;
    bool lockSave;
  };
  // 40 bytes hold every name file of a new bank, not a preset file.
  const Case cases[] = {{"no room for the preset file", 40, false},
                        {"no room for any file", 0, false},
                        {"the library folder is locked", RLIM_INFINITY, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.file("save").deleteRecursively();
    buildLibrary();
    const TreeContents before = banksOnDisk();
    {
      auto plugin = make();
      ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
      {
        std::optional<LockedFolder> lock;
        if (c.lockSave && !lock.emplace(data.file("save")).locked()) GTEST_SKIP() << "no way to lock a folder here";
        const FileSizeLimit limit(c.fileLimit);
        EXPECT_NE(plugin->presetSession().saveAsNewBank(), 0);
      }
      EXPECT_EQ(warnings(), 1);
      dialogs.forget();
      EXPECT_EQ(shown(library()), kBuilt);
      EXPECT_EQ(banksOnDisk(), before);
      EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");

      EXPECT_EQ(plugin->presetSession().saveAsNewBank(), 0);
      EXPECT_EQ(current(*plugin), "Default0/Default0/Default0");
    }
    auto reloaded = make();
    // Factory banks come first.
    EXPECT_EQ(shown(library()),
              "Keys { Bass: Deep Sub Lead: Saw } Default0 { Default0: Default0 } Pads { Lead: Glass } ");
    EXPECT_NE(tree.parameters(1, 0, 0).find("VOLUME 4.000000e-01"), std::string::npos);
  }
}

// "Save as new sub-bank" and "save as new preset" that cannot store the new
// entry whole remove what they made and say so; the sound stays unsaved in
// the instance, and the next save of the kind stores it as the failed one would have.
TEST_F(PresetOperationFailuresTest, ASaveAsNewSubBankOrPresetThatFailsLeavesNothing) {
  struct Case {
    const char* what;
    bool subBank;  // else a preset
    rlim_t fileLimit;
    std::function<juce::File(const lumo::testing::LibraryTree&)> locked;  // or none
  };
  const Case cases[] = {
      {"sub-bank, no room for the preset file", true, 40, nullptr},
      {"sub-bank, no room for any file", true, 0, nullptr},
      {"sub-bank, the bank folder locked", true, RLIM_INFINITY,
       [](const lumo::testing::LibraryTree& t) { return t.bank(1); }},
      {"preset, no room for the preset file", false, 40, nullptr},
      {"preset, no room for any file", false, 0, nullptr},
      {"preset, the sub-bank folder locked", false, RLIM_INFINITY,
       [](const lumo::testing::LibraryTree& t) { return t.subBank(1, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.file("save").deleteRecursively();
    buildLibrary();
    const TreeContents before = namesAndFilesOnDisk();
    auto saveAsNew = [&](LumoBrakV& p) {
      return c.subBank ? p.presetSession().saveAsNewSubBank(1) : p.presetSession().saveAsNewPreset(1, 0);
    };
    {
      auto plugin = make();
      ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
      {
        std::optional<LockedFolder> lock;
        if (c.locked && !lock.emplace(c.locked(tree)).locked()) GTEST_SKIP() << "no way to lock a folder here";
        const FileSizeLimit limit(c.fileLimit);
        EXPECT_NE(saveAsNew(*plugin), 0);
      }
      EXPECT_EQ(warnings(), 1);
      dialogs.forget();
      EXPECT_EQ(shown(library()), kBuilt);
      EXPECT_EQ(namesAndFilesOnDisk(), before);
      EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
      EXPECT_EQ(position(*plugin), "1,0,0");

      EXPECT_EQ(saveAsNew(*plugin), 0);
      EXPECT_EQ(current(*plugin), c.subBank ? "Pads/Default0/Default0" : "Pads/Lead/Default0");
    }
    auto reloaded = make();
    EXPECT_EQ(shown(library()), c.subBank ? "Keys { Bass: Deep Sub Lead: Saw } Pads { Default0: Default0 Lead: Glass } "
                                          : "Keys { Bass: Deep Sub Lead: Saw } Pads { Lead: Default0 Glass } ");
    // The new entry sorts first in Pads and holds the saved sound.
    EXPECT_NE(tree.parameters(1, 0, 0).find("VOLUME 4.000000e-01"), std::string::npos);
  }
}

// A rename on a full disk answers failure and tells what happened: with no
// room for a name file nothing is renamed; with room for the names but not
// for the preset file the renames stay, the old sound stays, and the answer
// names them.
TEST_F(PresetOperationFailuresTest, ARenameWhoseSoundFindsNoRoomSaysWhatChanged) {
  buildLibrary();
  const std::string soundBefore = tree.parameters(1, 0, 0);
  auto plugin = make();
  ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
  plugin->currentRecord()->volume = 0.9f;
  plugin->presetSession().setCurrentNames("Strings", "Lead", "Glass");
  {
    const FileSizeLimit limit(0);
    EXPECT_NE(plugin->presetSession().savePresetText(), 0);
  }
  ASSERT_EQ(warnings(), 1);
  EXPECT_TRUE(dialogs.shown().back().text.contains("Nothing was replaced")) << dialogs.shown().back().text;
  EXPECT_EQ(shown(library()), "Keys { Bass: Deep Sub Lead: Saw } Pads { Lead: Glass } ");
  EXPECT_EQ(tree.bankName(1), "Pads");

  dialogs.forget();
  plugin->presetSession().setCurrentNames("Strings", "Lead", "Glass");
  {
    const FileSizeLimit limit(40);  // room for every name file, not for a preset file
    EXPECT_NE(plugin->presetSession().savePresetText(), 0);
  }
  ASSERT_EQ(warnings(), 1);
  const juce::String told = dialogs.shown().back().text;
  EXPECT_TRUE(told.contains("the bank \"Pads\" is now named \"Strings\"")) << told;
  EXPECT_FALSE(told.contains("Nothing was replaced")) << told;
  EXPECT_EQ(shown(library()), "Keys { Bass: Deep Sub Lead: Saw } Strings { Lead: Glass } ");
  EXPECT_EQ(tree.parameters(1, 0, 0), soundBefore);

  // Without a rename the same failure changes nothing, and says so.
  dialogs.forget();
  {
    const FileSizeLimit limit(40);
    EXPECT_NE(plugin->presetSession().savePresetText(), 0);
  }
  ASSERT_EQ(warnings(), 1);
  EXPECT_TRUE(dialogs.shown().back().text.contains("Nothing was replaced")) << dialogs.shown().back().text;
}

// On a full disk (no block left, or no inode) every operation that stores
// something says that the disk is full, never that another program took the
// entry away, and leaves the library as it was; once there is room again the
// same operations succeed.
TEST_F(PresetOperationFailuresTest, AFullDiskIsToldAsSuchAndChangesNothing) {
  struct Operation {
    const char* what;
    std::function<int32_t(LumoBrakV&)> run;
  };
  const Operation operations[] = {
      {"new bank", [](LumoBrakV& p) { return p.presetSession().saveAsNewBank(); }},
      {"new sub-bank", [](LumoBrakV& p) { return p.presetSession().saveAsNewSubBank(1); }},
      {"new preset", [](LumoBrakV& p) { return p.presetSession().saveAsNewPreset(1, 0); }},
      {"rename",
       [](LumoBrakV& p) {
         p.presetSession().setCurrentNames("Pads", "Lead", "Crystal");
         return p.presetSession().savePresetText();
       }},
      {"import",
       [this](LumoBrakV& p) {
         auto file = openInData("in.lumobank", "rb");
         return p.presetSession().importBankFile(file.get());
       }},
  };
  for (const bool noInodeLeft : {false, true}) {
    SCOPED_TRACE(noInodeLeft ? "no inode left" : "no block left");
    SmallDisk disk(data.root(), 8 << 20, 4000);
    if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small disk here";
    buildLibrary();
    lumo::testing::writeBytes(data.file("in.lumobank"), lumo::testing::bankFile("Strings"));
    {
      auto plugin = make();
      ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
      const TreeContents before = namesAndFilesOnDisk();
      if (noInodeLeft) disk.fillInodes();
      else disk.fillBlocks();
      for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.what);
        dialogs.forget();
        EXPECT_NE(operation.run(*plugin), 0);
        ASSERT_EQ(warnings(), 1);
        const juce::String told = dialogs.shown().back().text;
        EXPECT_TRUE(told.contains("the disk is full")) << told;
        EXPECT_TRUE(told.contains("Nothing was")) << told;
        EXPECT_EQ(namesAndFilesOnDisk(), before);
        EXPECT_EQ(shown(library()), kBuilt);
        EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
      }
      disk.empty();
      dialogs.forget();
      EXPECT_EQ(operations[3].run(*plugin), 0);
      EXPECT_EQ(operations[0].run(*plugin), 0);
      EXPECT_EQ(operations[4].run(*plugin), 0);
      EXPECT_EQ(warnings(), 0);
      EXPECT_EQ(shown(library()), "Keys { Bass: Deep Sub Lead: Saw } Default0 { Default0: Default0 } "
                                  "Pads { Lead: Crystal } Strings { S: P } ");
    }
  }
}

// An export onto a disk with less room than its file: it stores the file
// whole and answers success, or answers failure, says that the disk is full
// and leaves no file (nor a part of one). The room left runs from none to
// enough, page by page, so that the disk fills at every step of the write:
// a chunk, the flush after the preset, the close.
TEST_F(PresetOperationFailuresTest, AnExportOntoANearlyFullDiskStoresTheWholeFileOrSaysTheDiskIsFull) {
  SmallDisk disk(data.root(), 8 << 20, 4000);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small disk here";
  buildLibrary();
  auto plugin = make();
  // Pads/Lead: Glass and a copy, their files holding every parameter. The
  // file layer stores the bank file in blocks of some kilobytes and the
  // rest at the flush after each preset: the second one's is the last.
  ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);
  ASSERT_EQ(plugin->presetSession().savePresetText(), 0);
  ASSERT_EQ(plugin->presetSession().saveAsNewPreset(1, 0), 0);
  const juce::File target = data.file("Pads.lumobank");
  auto exportPads = [&] {
    auto file = openInData("Pads.lumobank", "wb");
    if (!file) return -1;
    const int32_t answer = plugin->presetSession().exportBank(file.get());
    file->close();  // as the editor does
    return answer;
  };
  ASSERT_EQ(exportPads(), 0);
  const std::string whole = lumo::testing::readBytes(target);
  ASSERT_GT(whole.size(), 3 * 4096u);
  ASSERT_TRUE(target.deleteFile());
  const int enough = int(whole.size() / 4096) + 2;
  int stored = 0, refused = 0;
  for (int pages = 0; pages <= enough; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages left");
    disk.fillBlocksLeaving(off_t(pages) * 4096);
    dialogs.forget();
    const int32_t answer = exportPads();
    if (answer == 0) {
      ++stored;
      EXPECT_EQ(lumo::testing::readBytes(target), whole) << "success without the whole file";
      EXPECT_EQ(warnings(), 0);
    } else {
      ++refused;
      EXPECT_EQ(answer, 1);
      EXPECT_FALSE(target.exists());
      EXPECT_EQ(warnings(), 1) << "a failed export said nothing";
      for (const RecordingUserDialogs::Shown& box : dialogs.shown()) {
        EXPECT_EQ(box.title, "Export failed");
        EXPECT_TRUE(box.text.contains("the disk is full")) << box.text;
      }
    }
    EXPECT_EQ(data.root().findChildFiles(juce::File::findFiles, false, ".Pads*").size(), 0) << "a part of the file";
    disk.empty();
    target.deleteFile();
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(stored, 0);
}

// An export that is refused (the library cannot be locked, the preset is
// gone) or fails half-way (a preset file cannot be read) tells the user and
// leaves the chosen file as it was: the user agreed to replace it with the
// export, not with nothing or a part of one.
TEST_F(PresetOperationFailuresTest, AnExportThatIsRefusedOrFailsLeavesWhatTheChosenFileHeld) {
  struct Way {
    const char* what;
    std::function<void()> spoil;  // done after the host stands on Pads/Lead/Glass
    int32_t (lumo::plugin::PresetSession::*exportIt)(lumo::presets::CCPFileIO*);
  };
  const Way ways[] = {
      {"the library's lock file is a folder",
       [&] {
         const juce::File lock(library().lockFilePath());
         lock.deleteFile();
         ASSERT_TRUE(lock.createDirectory().wasOk());
       },
       &lumo::plugin::PresetSession::exportPreset},
      {"another program removed the preset", [&] { ASSERT_TRUE(tree.preset(1, 0, 0).deleteRecursively()); },
       &lumo::plugin::PresetSession::exportPreset},
      {"the bank's preset file cannot be read",
       [&] {
         const juce::File file = tree.preset(1, 0, 0).getChildFile("Parametres");
         ASSERT_TRUE(file.deleteFile());
         ASSERT_TRUE(file.createDirectory().wasOk());
       },
       &lumo::plugin::PresetSession::exportBank},
  };
  const std::string before = "a bank file the user had here\n";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    data.file("save").deleteRecursively();
    buildLibrary();
    const juce::File target = data.file("Pads.lumobank");
    lumo::testing::writeBytes(target, before);
    auto plugin = make();
    ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
    way.spoil();
    dialogs.forget();
    auto file = openInData("Pads.lumobank", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((plugin->presetSession().*way.exportIt)(file.get()), 1);
    file->close();  // as the editor does
    EXPECT_EQ(warnings(), 1) << "a failed export said nothing";
    EXPECT_EQ(lumo::testing::readBytes(target), before) << "the chosen file was replaced";
    EXPECT_EQ(data.root().findChildFiles(juce::File::findFiles, false, ".Pads*").size(), 0) << "a part of the file";
    const juce::File lock(library().lockFilePath());
    plugin.reset();
    if (lock.isDirectory()) lock.deleteRecursively();
  }
}

// A bank deletion that cannot remove one folder removes nothing, tells the
// user, and keeps the instance where it was.
TEST_F(PresetOperationFailuresTest, AFailedBankDeletionChangesNothing) {
  buildLibrary();
  const TreeContents before = banksOnDisk();
  {
    auto plugin = make();
    ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
    {
      LockedFolder lock(tree.subBank(0, 1));
      if (!lock.locked()) GTEST_SKIP() << "no way to lock a folder here";
      EXPECT_NE(plugin->presetSession().deleteBank(0), 0);
    }
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(shown(library()), kBuilt);
    EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
    EXPECT_EQ(position(*plugin), "1,0,0");
  }
  EXPECT_EQ(banksOnDisk(), before);
  auto reloaded = make();
  EXPECT_EQ(shown(library()), kBuilt);
}

}  // namespace
