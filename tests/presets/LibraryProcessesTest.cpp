// Processes side by side on one data folder: each holds its own library, a
// bank made in one is listed by the other after its next sync, a process
// killed outright leaves a valid instance number and every preset behind,
// changes of the tree wait for each other, never for a dead process, and
// only briefly at a start or a release for a process that stopped; a lock
// file that cannot be locked refuses every change.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "presets/BankLibrary.h"
#include "presets/CrossProcessLock.h"
#include "presets/PresetFileSettings.h"
#include "presets/RunningInstances.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/RecordingListener.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::PeerProcess;
using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A tree of `banks` banks "Bank00", "Bank01", ..., each with sub-bank "Main"
// and preset "Init".
void addBanks(LibraryTree& tree, int banks) {
  for (int b = 0; b < banks; ++b) {
    tree.addBank(b, std::string("Bank") + char('0' + b / 10) + char('0' + b % 10));
    tree.addSubBank(b, 0, "Main");
    tree.addPreset(b, 0, 0, "Init", "VOLUME 0.5\n");
  }
}

int32_t listedPresets(const BankLibrary& library) {
  int32_t presets = 0;
  for (int32_t b = 0; b < library.realBankCount(); ++b)
    for (int32_t s = 0; s < library.getSubBankCount(b); ++s) presets += library.getPresetCount(b, s);
  return presets;
}

// The preset files under "save" that a start must list: every one outside
// the hidden folders of work a process never finished.
int presetFilesOnDisk(const TestDataFolder& data) {
  int found = 0;
  for (const juce::File& file : data.file("save").findChildFiles(juce::File::findFiles, true, "Parametres"))
    if (!("/" + file.getRelativePathFrom(data.file("save"))).contains("/.")) ++found;
  return found;
}

bool isDigits(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(uint8_t(c)); });
}

// The folders under "save" that no walk lists: parked under bare numbers,
// or under the hidden names of unfinished work.
std::vector<std::string> parkedOrHiddenFolders(const TestDataFolder& data) {
  std::vector<std::string> found;
  for (const juce::File& folder : data.file("save").findChildFiles(juce::File::findDirectories, true, "*")) {
    const std::string name = folder.getFileName().toStdString();
    if (isDigits(name) || name[0] == '.') found.push_back(folder.getRelativePathFrom(data.root()).toStdString());
  }
  return found;
}

// Every preset on disk a library must list, sorted: "<bank>/<sub-bank>/<preset>"
// by the name files of its folders, for every preset file outside the hidden
// folders of unfinished work (one parked under a bare number included).
std::vector<std::string> entriesOnDisk(const TestDataFolder& data) {
  std::vector<std::string> entries;
  for (const juce::File& file : data.file("save").findChildFiles(juce::File::findFiles, true, "Parametres")) {
    if (("/" + file.getRelativePathFrom(data.file("save"))).contains("/.")) continue;
    const juce::File preset = file.getParentDirectory();
    const juce::File subBank = preset.getParentDirectory();
    entries.push_back(testing::nameIn(subBank.getParentDirectory().getChildFile("NomPreset")) + "/" +
                      testing::nameIn(subBank.getChildFile("NomBanque")) + "/" +
                      testing::nameIn(preset.getChildFile("NomInstrument")));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A peer's comma-separated answer, sorted.
std::vector<std::string> sortedItems(const std::string& line) {
  std::vector<std::string> items;
  std::istringstream in(line);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  std::sort(items.begin(), items.end());
  return items;
}

// Names a peer lists for two banks at once.
std::vector<std::string> doubledBankNames(const std::string& banks) {
  std::vector<std::string> names = sortedItems(banks), doubled;
  for (std::size_t k = 1; k < names.size(); ++k)
    if (names[k] == names[k - 1]) doubled.push_back(names[k]);
  return doubled;
}

// Whether another process can take the lock file: 'h' it holds it, 'r' the
// file cannot be locked, 'b' busy. When the tests run as root, that process
// runs as the user "nobody", for whom files of root are files of another user.
char lockInAnotherProcess(const std::string& lockFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // Under another spelling of the path: the child's copy of this process's
    // table of holds would take a hold of the parent's for its own.
    std::string alias = lockFile;
    alias.insert(alias.rfind('/'), "/.");
    const CrossProcessLock lock(alias, milliseconds(100));
    ::_exit(lock.held() ? 0 : lock.refused() ? 1 : 2);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return '?';
  return "hrbx"[std::min(WEXITSTATUS(status), 3)];
}

TEST(LibraryProcesses, ChangesTravelBetweenProcessesAndAKilledOneLosesNothing) {
  TestDataFolder data;  // the peers inherit $LUMO_DATA_DIR
  LibraryTree tree(data);
  tree.addBank(0, "Keys");
  tree.addSubBank(0, 0, "Main");
  tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");

  PeerProcess first(LUMO_LIBRARY_PEER);
  ASSERT_EQ(first.readLine(), "ready");
  PeerProcess second(LUMO_LIBRARY_PEER);
  ASSERT_EQ(second.readLine(), "ready");
  EXPECT_EQ(first.ask("instance"), "1");
  EXPECT_EQ(second.ask("instance"), "2");
  EXPECT_EQ(first.ask("count"), "2");

  EXPECT_EQ(first.ask("create-bank Strings"), "Strings");
  EXPECT_EQ(second.ask("banks"), "Keys") << "not before its sync";
  EXPECT_EQ(second.ask("sync"), "banks,subBanks,presets");
  EXPECT_EQ(second.ask("banks"), "Keys,Strings");
  EXPECT_EQ(second.ask("sync"), "") << "nothing more to pick up";

  // A crash: no release, no snapshot, no session marker; its lock goes with it.
  first.kill();
  EXPECT_EQ(second.ask("count"), "1");
  PeerProcess third(LUMO_LIBRARY_PEER);
  ASSERT_EQ(third.readLine(), "ready");
  EXPECT_EQ(third.ask("instance"), "1") << "the first free number, never a running one's";
  EXPECT_EQ(third.ask("banks"), "Keys,Strings");
  EXPECT_EQ(tree.parameters(1, 0, 0), "") << "the killed process's preset is there";
  EXPECT_EQ(tree.presetName(1, 0, 0), "Init");

  EXPECT_EQ(second.ask("create-bank Pads"), "Pads");
  EXPECT_EQ(third.ask("sync"), "banks,subBanks,presets");
  EXPECT_EQ(third.ask("banks"), "Keys,Pads,Strings");
}

TEST(LibraryProcesses, AChangeWaitsForAnotherProcesssChangeButNeverForADeadOne) {
  using std::chrono::milliseconds;
  TestDataFolder data;
  LibraryTree tree(data);
  tree.addBank(0, "Keys");
  tree.addSubBank(0, 0, "Main");
  tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
  const std::string lockFile = data.path() + "/Lumo V2/library.lock";

  PeerProcess changing(LUMO_LIBRARY_PEER);
  ASSERT_EQ(changing.readLine(), "ready");
  {
    const CrossProcessLock mine(lockFile, milliseconds(1000));
    ASSERT_TRUE(mine.held());
    changing.send("create-bank Strings");
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_FALSE(tree.bank(1).exists()) << "the other process waits for this one's change";
  }
  EXPECT_EQ(changing.readLine(), "Strings");

  PeerProcess holding(LUMO_LIBRARY_PEER);
  ASSERT_EQ(holding.readLine(), "ready");
  ASSERT_EQ(holding.ask("hold"), "held");
  {
    const CrossProcessLock mine(lockFile, milliseconds(100));
    EXPECT_FALSE(mine.held()) << "another process holds it: give up, change nothing";
    // Another thread of this process waits the same way.
    std::thread([&] { EXPECT_FALSE(CrossProcessLock(lockFile, milliseconds(50)).held()); }).join();
  }
  holding.kill();  // while it holds the lock
  const CrossProcessLock mine(lockFile, milliseconds(100));
  EXPECT_TRUE(mine.held()) << "the lock went with the process";
  EXPECT_TRUE(mine.outermost());
  const CrossProcessLock again(lockFile, milliseconds(0));
  EXPECT_TRUE(again.held()) << "the holding thread takes it again at once";
  EXPECT_FALSE(again.outermost());
}

// A process that stopped (in a debugger, or a suspended job) while it held
// the library: a start and a release wait for it only briefly, reading
// what the disk holds and leaving what needs the lock for later, where a
// change waits the full change wait.
TEST(LibraryProcesses, AStoppedProcessHoldingTheLibraryDelaysAStartAndAReleaseOnlyBriefly) {
  TestDataFolder data;
  LibraryTree tree(data);
  addBanks(tree, 1);
  const std::string lockFile = data.path() + "/Lumo V2/library.lock";
  PresetFileSettings settings = makeInstrumentFileSettings();
  { BankLibrary cleanSession(&settings); }  // leaves a snapshot and the session marker

  PeerProcess holder(LUMO_LIBRARY_PEER);
  ASSERT_EQ(holder.readLine(), "ready");
  ASSERT_EQ(holder.ask("hold"), "held");
  holder.stop();
  addBanks(tree, 2);  // Bank01 made behind the stopped process's back
  const std::string snapshot = readBytes(data.file("ambt.dat"));

  auto begun = Clock::now();
  auto library = std::make_unique<BankLibrary>(&settings);
  const auto started = Clock::now() - begun;
  EXPECT_EQ(library->realBankCount(), 2) << "read from the tree as it is, not from the snapshot";
  EXPECT_EQ(readBytes(data.file("ambt.dat")), snapshot) << "nothing written without the lock";

  // Once the other process lets go, what needed the lock is taken up.
  holder.resume();
  ASSERT_EQ(holder.ask("release"), "released");
  testing::RecordingListener listener;
  library->addListener(&listener);
  EXPECT_EQ(library->syncWithOtherInstances(), 0);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"banks", "subBanks", "presets"}));
  EXPECT_FALSE(data.file("session.dat").exists()) << "the session began: the marker is used up";
  std::string bank = "Strings", sub = "Main", preset = "Init";
  EXPECT_EQ(library->createBank(bank, sub, preset), 0);
  library->removeListener(&listener);

  const std::string holderNumber = holder.ask("instance");
  ASSERT_EQ(holder.ask("hold"), "held");
  holder.stop();
  EXPECT_EQ(library->countRunningInstances(), 2) << "a stopped process still runs";
  const std::string snapshotBeforeRelease = readBytes(data.file("ambt.dat"));
  begun = Clock::now();
  library.reset();
  const auto released = Clock::now() - begun;
  // What the release found, so that a failure below says which of the two
  // things that allow a session marker it misjudged, or that the other
  // process went away (then the marker was rightly written).
  const std::string holderState = holder.state();
  const bool lockFree = CrossProcessLock(lockFile, milliseconds(0)).held();
  const std::vector<int32_t> running = RunningInstances(data.path() + "/Lumo V2").liveNumbers();
  std::ostringstream found;
  found << "; the other process (instance " << holderNumber << ") is " << holderState << ", the lock is "
        << (lockFree ? "free" : "held") << ", running:";
  for (const int32_t n : running) found << ' ' << n;
  found << "; the release took " << std::chrono::duration<double>(released).count() << " s";
  EXPECT_EQ(holderState, "stopped") << "the other process holds the library throughout" << found.str();
  EXPECT_FALSE(lockFree) << "the stopped process keeps its lock" << found.str();
  EXPECT_EQ(running, std::vector<int32_t>{std::stoi("0" + holderNumber)}) << "only this one left" << found.str();
  EXPECT_EQ(readBytes(data.file("ambt.dat")), snapshotBeforeRelease) << "nothing written without the lock";
  EXPECT_FALSE(data.file("session.dat").exists()) << "the next start walks the tree" << found.str();
  holder.resume();
  holder.kill();

  // A change waits ten seconds for another process; a start and a release
  // wait about one. Half the change wait keeps a loaded machine clear of it.
  EXPECT_LT(started, CrossProcessLock::kChangeWait / 2);
  EXPECT_LT(released, CrossProcessLock::kChangeWait / 2);
  BankLibrary later(&settings);
  EXPECT_EQ(later.realBankCount(), 3);
}

// A lock file that is not a plain file this process may open and lock
// refuses every change, saying so, and never lets one run unlocked. As root
// a file mode refuses nothing, so the file of another user is tried by a
// process of the user "nobody" then.
TEST(LibraryProcesses, ALockFileThatCannotBeLockedRefusesEveryChange) {
  struct Case {
    const char* what;
    std::function<void(const std::string& lockFile, const juce::File& elsewhere)> make;
    bool inThisProcess;  // else tried by another process (another user's when root)
  };
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& lock, const juce::File&) { juce::File(lock).createDirectory(); }, true},
      {"a dangling symbolic link",
       [](const std::string& lock, const juce::File& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), lock.c_str()), 0);
       },
       true},
      {"a symbolic link to a file elsewhere",
       [](const std::string& lock, const juce::File& elsewhere) {
         writeBytes(elsewhere, "not ours to lock");
         ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), lock.c_str()), 0);
       },
       true},
      {"a symbolic link to a folder",
       [](const std::string& lock, const juce::File& elsewhere) {
         elsewhere.createDirectory();
         ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), lock.c_str()), 0);
       },
       true},
      {"a named pipe", [](const std::string& lock, const juce::File&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
       true},
      {"a file of another user that this one may not read",
       [](const std::string& lock, const juce::File&) {
         writeBytes(juce::File(lock), "");
         ASSERT_EQ(::chmod(lock.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    LibraryTree tree(data);
    addBanks(tree, 1);
    const std::string lockFile = data.path() + "/Lumo V2/library.lock";
    const juce::File elsewhere = data.file("elsewhere");
    juce::File(lockFile).getParentDirectory().createDirectory();
    c.make(lockFile, elsewhere);
    if (!c.inThisProcess) {
      EXPECT_EQ(lockInAnotherProcess(lockFile), 'r');
      continue;
    }
    const CrossProcessLock lock(lockFile, milliseconds(100));
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.refused());
    EXPECT_EQ(lockInAnotherProcess(lockFile), 'r') << "no other process locks it either";

    PresetFileSettings settings = makeInstrumentFileSettings();
    BankLibrary library(&settings);
    EXPECT_EQ(library.realBankCount(), 1) << "the lists are read all the same";
    std::string bank = "Strings", sub = "Main", preset = "Init";
    EXPECT_EQ(library.createBank(bank, sub, preset), BankLibrary::kLibraryLockRefused);
    EXPECT_EQ(library.renameBank("Renamed", 0), BankLibrary::kLibraryLockRefused);
    EXPECT_EQ(library.deleteBank(0), BankLibrary::kLibraryLockRefused);
    EXPECT_EQ(tree.bankName(0), "Bank00");
    EXPECT_FALSE(tree.bank(1).exists());
    if (elsewhere.existsAsFile()) {
      EXPECT_EQ(readBytes(elsewhere), "not ours to lock");
    } else if (!elsewhere.isDirectory()) {
      EXPECT_FALSE(elsewhere.exists()) << "a link is never followed";
    }
  }

  // A lock file of another user that this one may only read locks all the
  // same: flock needs no write access.
  TestDataFolder data;
  const std::string lockFile = data.path() + "/library.lock";
  writeBytes(juce::File(lockFile), "");
  ASSERT_EQ(::chmod(lockFile.c_str(), 0444), 0);
  EXPECT_EQ(lockInAnotherProcess(lockFile), 'h');
  const CrossProcessLock mine(lockFile, milliseconds(100));
  ASSERT_TRUE(mine.held());
  EXPECT_EQ(lockInAnotherProcess(lockFile), 'b') << "and it keeps the other process out";
}

// A process killed in the middle of a change while another one runs leaves
// folders that no list shows (banks parked under bare numbers, a half-made
// folder under its hidden name); the other one then ends cleanly. Every
// later start alone repairs what was left and lists every preset whose
// files are on disk.
TEST(LibraryProcesses, WhatAProcessKilledInTheMiddleOfAChangeLeftIsListedByEveryLaterLoneStart) {
  struct Case {
    const char* what;
    const char* command;
    std::function<bool(const std::string&)> leftBehind;  // a folder name the change makes on its way
  };
  const std::vector<Case> cases = {
      {"a bank deletion, which parks the banks behind under bare numbers", "delete-bank", isDigits},
      {"a bank creation, which builds the bank under a hidden name", "create-bank",
       [](const std::string& name) { return name[0] == '.'; }},
  };
  constexpr int kBanks = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;
    LibraryTree tree(data);
    addBanks(tree, kBanks);
    PeerProcess survivor(LUMO_LIBRARY_PEER);
    ASSERT_EQ(survivor.readLine(), "ready");

    // A kill may come after the change has finished: then it is tried again.
    // Deletions take a bank from the middle, so that the banks before it
    // still make a library of their own.
    bool left = false;
    for (int attempt = 0; attempt < kBanks / 2 && !left; ++attempt) {
      PeerProcess victim(LUMO_LIBRARY_PEER);
      ASSERT_EQ(victim.readLine(), "ready");
      const testing::FolderWatch appearance(data.file("save"));
      const int b = kBanks / 2 + attempt;
      const std::string bank = std::string("Bank") + char('0' + b / 10) + char('0' + b % 10);
      victim.send(std::string(c.command) + " " + (c.command == std::string("delete-bank") ? bank : "New" + bank));
      const bool seen = appearance.wait(milliseconds(10000), c.leftBehind);
      victim.kill();
      ASSERT_TRUE(seen) << "the change never began";
      for (const std::string& folder : parkedOrHiddenFolders(data))
        left = left || c.leftBehind(folder.substr(folder.rfind('/') + 1));
    }
    ASSERT_TRUE(left) << "no kill came in the middle of the change";
    const int presetsOnDisk = presetFilesOnDisk(data);
    EXPECT_EQ(survivor.ask("count"), "1");
    survivor.send("quit");
    EXPECT_EQ(survivor.finish(), 0) << "the other process ends cleanly";

    PresetFileSettings settings = makeInstrumentFileSettings();
    for (int start = 0; start < 3; ++start) {
      SCOPED_TRACE("lone start " + std::to_string(start));
      BankLibrary library(&settings);
      EXPECT_EQ(listedPresets(library), presetsOnDisk);
      EXPECT_EQ(parkedOrHiddenFolders(data), std::vector<std::string>()) << "nothing stays hidden";
      EXPECT_TRUE(library.damagedEntries().empty());
    }
  }
}

// A host killed (kill -9) at any step of a change that renumbers folders,
// beside a host that runs on, and with a third host started right after the
// kill: the change had parked folders under bare numbers, left a gap, or
// changed names the running host never heard of. At its next sync every
// running host lists every preset on disk under the names the disk gives,
// no name a hidden entry bears can be given to another entry of its level,
// and a later lone start finds nothing left to repair and no name doubled.
TEST(LibraryProcesses, AKillAtAnyStepOfARenumberingLeavesEveryRunningHostListingEveryPreset) {
  struct Case {
    const char* what;
    std::string command;
    const char* takenName;  // a bank name the change brings: no other bank may take it after the kill
  };
  const std::vector<Case> cases = {
      {"a new bank that sorts first", "create-bank AAA", "AAA"},
      {"a bank renamed so that it sorts first", "rename-bank Bank11 AAA", "AAA"},
      {"the first bank deleted", "delete-bank Bank00", "Bank11"},
      {"a preset renamed so that it sorts first", "rename-preset Bank01 Main P5 AAA", nullptr},
      {"the first sub-bank deleted", "delete-subbank Bank00 S0", nullptr},
  };
  // Twelve banks; Bank00 holds four sub-banks, Bank01 six presets.
  auto makeLibrary = [](LibraryTree& tree) {
    addBanks(tree, 12);
    for (int s = 1; s < 4; ++s) {
      tree.addSubBank(0, s, "S" + std::to_string(s));
      tree.addPreset(0, s, 0, "Init", "VOLUME 0.5\n");
    }
    tree.addSubBank(0, 0, "S0");
    for (int i = 0; i < 6; ++i) tree.addPreset(1, 0, i, "P" + std::to_string(i), "VOLUME 0.5\n");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int renames = 0;  // what the change renames when nothing stops it, its notices included
    {
      TestDataFolder data;
      LibraryTree tree(data);
      makeLibrary(tree);
      PeerProcess beside(LUMO_LIBRARY_PEER);
      ASSERT_EQ(beside.readLine(), "ready");
      PeerProcess changing(LUMO_LIBRARY_PEER);
      ASSERT_EQ(changing.readLine(), "ready");
      const int before = std::stoi(changing.ask("renames"));
      ASSERT_EQ(changing.ask(c.command).substr(0, 6),
                c.command[0] == 'd' ? "delete" : c.command[0] == 'c' ? "AAA" : "rename");
      renames = std::stoi(changing.ask("renames")) - before;
    }
    ASSERT_GE(renames, 6) << "the change renumbers folders";
    // Early, half-way, and with every folder in place but before the last
    // rename, which leaves the notice of the finished change.
    for (const int killAt : {2, renames / 2, renames - 1}) {
      SCOPED_TRACE("killed after rename " + std::to_string(killAt) + " of " + std::to_string(renames));
      TestDataFolder data;
      LibraryTree tree(data);
      makeLibrary(tree);
      PeerProcess running(LUMO_LIBRARY_PEER);
      ASSERT_EQ(running.readLine(), "ready");
      PeerProcess killed(LUMO_LIBRARY_PEER);
      ASSERT_EQ(killed.readLine(), "ready");
      ASSERT_EQ(killed.ask("die-after-renames " + std::to_string(killAt)), "armed");
      EXPECT_EQ(killed.ask(c.command), "<gone>");
      killed.kill();
      const std::vector<std::string> onDisk = entriesOnDisk(data);
      ASSERT_GE(onDisk.size(), 16u);
      // A bank the killed change had brought in is taken; one still half made is not.
      const bool taken = c.takenName != nullptr && std::any_of(onDisk.begin(), onDisk.end(), [&](const std::string& e) {
                           return e.rfind(std::string(c.takenName) + "/", 0) == 0;
                         });

      PeerProcess startedAfter(LUMO_LIBRARY_PEER);
      ASSERT_EQ(startedAfter.readLine(), "ready");
      running.ask("sync");
      EXPECT_EQ(sortedItems(running.ask("entries")), onDisk) << "the host that ran on";
      startedAfter.ask("sync");
      EXPECT_EQ(sortedItems(startedAfter.ask("entries")), onDisk) << "the host started after the kill";
      if (taken) {
        EXPECT_EQ(startedAfter.ask(std::string("rename-bank Bank05 ") + c.takenName),
                  "failed " + std::to_string(BankLibrary::kNameTaken));
        EXPECT_EQ(running.ask(std::string("rename-bank Bank06 ") + c.takenName),
                  "failed " + std::to_string(BankLibrary::kNameTaken));
      }
      running.ask("sync");
      EXPECT_EQ(doubledBankNames(running.ask("banks")), std::vector<std::string>());
      running.send("quit");
      startedAfter.send("quit");
      EXPECT_EQ(running.finish(), 0);
      EXPECT_EQ(startedAfter.finish(), 0);

      PresetFileSettings settings = makeInstrumentFileSettings();
      BankLibrary library(&settings);
      EXPECT_EQ(listedPresets(library), int32_t(onDisk.size()));
      EXPECT_EQ(entriesOnDisk(data), onDisk) << "the repairs renamed no entry";
      EXPECT_EQ(parkedOrHiddenFolders(data), std::vector<std::string>()) << "nothing stays hidden";
      EXPECT_EQ(testing::namesSharedOnDisk(data), std::vector<std::string>());
    }
  }
}

}  // namespace
}  // namespace lumo::presets
