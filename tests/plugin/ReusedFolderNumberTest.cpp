// Two hosts on one data folder on file systems that keep no birth times of
// folders. Host A loads a preset and edits its sound; host B deletes that
// preset and saves a new one in the same sub-bank, whose folder often gets
// the folder number the deleted one had. A's save must not take B's new
// preset for its own: B's sound stays as it is, A is told its preset was
// removed and its sound goes into a new preset, where its next save goes
// too. Where the file system keeps neither birth times nor generations, the
// renames and saves of another host that leave a preset's folder in place
// are still told from a removal, or, when they cannot be, the preset counts
// as gone and nothing is written over. Through a seam that asks the ordinary
// disk for no birth times (and no generations), and on real such file
// systems mounted for the test.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/FolderMarks.h"
#include "tests/plugin/PresetsOnDisk.h"
#include "tests/plugin/TwoPeerHosts.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/ScratchFileSystem.h"

// A namespace of its own: the suite's files are built as one.
namespace reused_number_test {
namespace {

using lumo::testing::givesGenerations;
using lumo::testing::keepsBirthTimes;
using lumo::testing::LibraryTree;
using lumo::testing::presetFolders;
using lumo::testing::presetsOnDisk;
using lumo::testing::ScratchFileSystem;
using lumo::testing::TestDataFolder;
using lumo::testing::TwoPeerHosts;

using Disk = lumo::testing::PresetsOnDisk;

const std::vector<std::string> kWithoutBirthTimes = {"--without-birth-times"};
const std::vector<std::string> kWithoutMarks = {"--without-birth-times", "--without-generations"};

ino_t folderNumber(const juce::File& folder) {
  struct stat status {};
  return ::stat(folder.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
}

// Whether the file system gives a folder made right after another's removal
// the removed one's number, as ext2/3/4 do (tmpfs never does).
bool reusesFolderNumbers(const juce::File& parent) {
  const juce::File scratch = parent.getNonexistentChildFile("lumo-numbers", "");
  bool reused = false;
  for (int k = 0; k < 4 && !reused && scratch.createDirectory(); ++k) {
    const ino_t first = folderNumber(scratch);
    scratch.deleteRecursively();
    reused = scratch.createDirectory() && folderNumber(scratch) == first;
    scratch.deleteRecursively();
  }
  return reused;
}

// How the name files hold the names: as an entry's creation writes them,
// or ended by a NUL, as every save and rename writes them.
enum class NameFiles { AsMade, AsSaved };

// A's preset, Default1/Default0/Default0, and its neighbour.
void buildLibrary(const TestDataFolder& data, NameFiles form) {
  const LibraryTree tree(data);
  const std::string end = form == NameFiles::AsSaved ? std::string(1, '\0') : std::string();
  tree.addBank(0, "Default1" + end);
  tree.addSubBank(0, 0, "Default0" + end);
  tree.addPreset(0, 0, 0, "Default0" + end, "VOLUME 0.101\n");
  tree.addPreset(0, 0, 1, "Default1" + end, "VOLUME 0.102\n");
}

// What A is told when its save made its preset ("preset") or the preset's
// bank ("bank") again, now named `names`.
std::string remade(const std::string& what, const std::string& names) {
  const std::size_t first = names.find('/'), last = names.rfind('/');
  const std::string removed = what == "preset" ? "this preset" : "this preset's " + what;
  const std::string made = what == "preset" ? "as a new preset" : "in a new " + what;
  return "Another program has removed " + removed + " meanwhile. The sound was saved " + made + ": bank \"" +
         names.substr(0, first) + "\", sub-bank \"" + names.substr(first + 1, last - first - 1) + "\", preset \"" +
         names.substr(last + 1) + "\".";
}

constexpr int kRounds = 8;

// How the rounds are played: where, how the hosts are started and how the
// library's name files are written; and what A's save made again.
struct Rounds {
  const char* what;
  std::vector<std::string> options;  // the hosts' command line
  NameFiles names;
  const char* remadeLevel;  // "preset", or "bank" where nothing vouches for the sub-bank
};

// Plays the rounds with fresh data folders in `parent`; answers how many
// gave B's new preset the folder number of A's deleted one.
int playRounds(const juce::File& parent, const Rounds& rounds) {
  SCOPED_TRACE(rounds.what);
  const std::vector<std::string>& options = rounds.options;
  int reused = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TestDataFolder data(parent);  // the processes inherit $LUMO_DATA_DIR
    buildLibrary(data, rounds.names);
    TwoPeerHosts hosts(options);
    EXPECT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    const ino_t loaded = folderNumber(presetFolders(data)["Default1/Default0/Default0"]);
    EXPECT_NE(loaded, 0u);

    EXPECT_EQ(hosts.b.ask("delete Default1 Default0 Default0"), "0");
    const std::string made = hosts.b.ask("save-new Default1 Default0 0.3");
    EXPECT_EQ(made.substr(0, 2), "0 ") << made;
    const std::string byB = made.substr(2);
    if (folderNumber(presetFolders(data)[byB]) == loaded) ++reused;

    // A's preset is gone: A is told, and its sound goes into a new preset
    // beside B's.
    const std::string saved = hosts.a.ask("save 0.25");
    const std::string mine = hosts.a.ask("names");
    EXPECT_NE(mine, byB);
    EXPECT_EQ(saved, "0 " + remade(rounds.remadeLevel, mine));
    EXPECT_EQ(presetsOnDisk(data), (Disk{{"Default1/Default0/Default1", "0.1020"}, {byB, "0.3000"}, {mine, "0.2500"}}));

    // That new preset is A's own from now on: the next save goes there.
    EXPECT_EQ(hosts.a.ask("save 0.26"), "0");
    EXPECT_EQ(hosts.a.ask("names"), mine);
    EXPECT_EQ(presetsOnDisk(data), (Disk{{"Default1/Default0/Default1", "0.1020"}, {byB, "0.3000"}, {mine, "0.2600"}}));

  }
  return reused;
}

// Through the seam, on a disk that keeps birth times: a file system of the
// test's own where it can be mounted, as no other process then takes the
// freed numbers first; else the temporary folder, where other processes may.
TEST(ReusedFolderNumberTest, WithoutBirthTimesAReusedNumberIsNeverTakenForTheLoadedPreset) {
  const ScratchFileSystem own = ScratchFileSystem::inImage("mkfs.ext4 -q -I 256");
  const juce::File where = own.mounted() ? own.root() : juce::File::getSpecialLocation(juce::File::tempDirectory);
  if (own.mounted()) {
    ASSERT_TRUE(keepsBirthTimes(where)) << "the seam is to hide the birth times";
  }
  if (!reusesFolderNumbers(where))
    GTEST_SKIP() << "the test folder's file system never gives a freed folder number again";
  struct Case {
    Rounds rounds;
    bool needsGenerations;
  };
  const Case cases[] = {
      {{"birth times not asked for: the generation tells", kWithoutBirthTimes, NameFiles::AsMade, "preset"}, true},
      {{"neither birth times nor generations asked for: the name files tell", kWithoutMarks, NameFiles::AsSaved,
        "preset"},
       false},
      // B's save rewrote the bank's and sub-bank's name files (a NUL added):
      // nothing is left to vouch for them.
      {{"neither asked for, names as made", kWithoutMarks, NameFiles::AsMade, "bank"}, false},
  };
  std::string notPlayed;
  for (const Case& c : cases) {
    if (c.needsGenerations && !givesGenerations(where)) notPlayed += std::string(" \"") + c.rounds.what + "\"";
    else if (playRounds(where, c.rounds) == 0) notPlayed += std::string(" \"") + c.rounds.what + "\"";
  }
  if (!notPlayed.empty())
    GTEST_SKIP() << "no generations, or no folder number given again in any round, for:" << notPlayed;
}

TEST(ReusedFolderNumberTest, OnFileSystemsWithoutBirthTimesAReusedNumberIsNeverTakenForTheLoadedPreset) {
  struct Case {
    const char* make;
    Rounds rounds;
  };
  const Case cases[] = {
      {"mkfs.ext2 -q -I 128", {"ext2 with 128-byte inodes", {}, NameFiles::AsMade, "preset"}},
      {"mkfs.ext4 -q -I 128", {"ext4 with 128-byte inodes", {}, NameFiles::AsMade, "preset"}},
      {"mkfs.ext2 -q -I 128",
       {"ext2 with 128-byte inodes, generations not asked for", {"--without-generations"}, NameFiles::AsSaved,
        "preset"}},
  };
  for (const Case& c : cases) {
    const ScratchFileSystem disk = ScratchFileSystem::inImage(c.make);
    if (!disk.mounted()) GTEST_SKIP() << "no such file system can be mounted here: " << disk.why();
    ASSERT_FALSE(keepsBirthTimes(disk.root())) << c.rounds.what << " keeps birth times";
    EXPECT_GT(playRounds(disk.root(), c.rounds), 0) << "no round gave B's new preset the deleted one's number";
  }
}

// Where neither birth times nor generations tell folders apart, what another
// host does to A's preset while its folder stays: renaming the bank, the
// sub-bank or the preset as the editor does (type the name, save), saving
// another sound over it. A's save follows the preset wherever its name file
// was left as it was, as on every file system. A preset whose name file
// changed cannot be told from one made anew in a freed folder, so A's sound
// goes into a new preset (in a new bank where nothing vouches for the bank)
// and nothing is written over.
void followRenamesAndSaves(const juce::File& parent, const std::vector<std::string>& options) {
  struct Case {
    const char* what;
    std::vector<std::string> byB;  // each answered "0"
    std::string told;              // by A's save after its "0"
    const char* namesAfter;
    Disk disk;  // every preset after A's save
    NameFiles names = NameFiles::AsSaved;
  };
  const Case cases[] = {
      {"bank renamed",
       {"select Default1 Default0 Default0", "rename-current 0 Zeta"},
       "Another program has renamed this entry meanwhile. The sound was saved into it under its new names: "
       "bank \"Zeta\", sub-bank \"Default0\", preset \"Default0\".",
       "Zeta/Default0/Default0",
       {{"Zeta/Default0/Default0", "0.2500"}, {"Zeta/Default0/Default1", "0.1020"}}},
      {"sub-bank renamed",
       {"select Default1 Default0 Default0", "rename-current 1 Sub"},
       "Another program has renamed this entry meanwhile. The sound was saved into it under its new names: "
       "bank \"Default1\", sub-bank \"Sub\", preset \"Default0\".",
       "Default1/Sub/Default0",
       {{"Default1/Sub/Default0", "0.2500"}, {"Default1/Sub/Default1", "0.1020"}}},
      {"another sound saved over it",
       {"select Default1 Default0 Default0", "save 0.4"},
       "",
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"}, {"Default1/Default0/Default1", "0.1020"}}},
      {"preset renamed and so saved",
       {"select Default1 Default0 Default0", "rename-current 2 Zed"},
       remade("preset", "Default1/Default0/Default0"),
       "Default1/Default0/Default0",
       {{"Default1/Default0/Default0", "0.2500"}, {"Default1/Default0/Default1", "0.1020"},
        {"Default1/Default0/Zed", "0.1010"}}},
      // That save rewrote every name file on the way (a NUL added) and the
      // preset file: nothing is left to vouch for A's folders.
      {"another sound saved over it, its names as made",
       {"select Default1 Default0 Default0", "save 0.4"},
       remade("bank", "Default10/Default0/Default0"),
       "Default10/Default0/Default0",
       {{"Default1/Default0/Default0", "0.4000"}, {"Default1/Default0/Default1", "0.1020"},
        {"Default10/Default0/Default0", "0.2500"}},
       NameFiles::AsMade},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data(parent);
    buildLibrary(data, c.names);
    TwoPeerHosts hosts(options);
    ASSERT_EQ(hosts.a.ask("select Default1 Default0 Default0"), "0");
    for (const std::string& step : c.byB) ASSERT_EQ(hosts.b.ask(step).substr(0, 1), "0") << step;
    EXPECT_EQ(hosts.a.ask("save 0.25"), c.told.empty() ? std::string("0") : "0 " + c.told);
    EXPECT_EQ(hosts.a.ask("names"), c.namesAfter);
    EXPECT_EQ(presetsOnDisk(data), c.disk);
    // A's own saves keep it on its preset.
    EXPECT_EQ(hosts.a.ask("save 0.26"), "0");
    EXPECT_EQ(hosts.a.ask("names"), c.namesAfter);
    Disk after = c.disk;
    after[c.namesAfter] = "0.2600";
    EXPECT_EQ(presetsOnDisk(data), after);
  }
}

TEST(ReusedFolderNumberTest, WithoutAnyMarkRenamesAndSavesThatLeaveTheFolderAreFollowed) {
  followRenamesAndSaves(juce::File::getSpecialLocation(juce::File::tempDirectory), kWithoutMarks);
}

TEST(ReusedFolderNumberTest, OnAFileSystemWithoutAnyMarkRenamesAndSavesThatLeaveTheFolderAreFollowed) {
  const ScratchFileSystem memory = ScratchFileSystem::inMemory("ramfs");
  if (!memory.mounted()) GTEST_SKIP() << "no ramfs can be mounted here: " << memory.why();
  ASSERT_FALSE(keepsBirthTimes(memory.root())) << "this file system keeps birth times";
  followRenamesAndSaves(memory.root(), {});
}

}  // namespace
}  // namespace reused_number_test
