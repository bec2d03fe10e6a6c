// Hosts changing the library beside a host that runs throughout, as users
// keep one open while others come and go: killed (kill -9) in the middle of
// their changes, or deleting the last entries of a level at once, they
// leave every host's lists with nothing but entries that load.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/plugin/ListedEntriesLoad.h"
#include "tests/plugin/TwoPeerHosts.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

// A namespace of its own: the suite's files are built as one.
namespace kills_beside_a_running_host_test {
namespace {

using lumo::testing::expectEveryListedEntryLoads;
using lumo::testing::LibraryTree;
using lumo::testing::listsOnDisk;
using lumo::testing::PeerProcess;
using lumo::testing::TestDataFolder;
using lumo::testing::TwoPeerHosts;

// Two hosts at a time make changes at every level (new, save, rename,
// delete as far as the tool bar lets them, "Save As", deletions where the
// other is deleting too), taking turns, each from lists the other's last
// change outdated, beside a host that runs throughout. Each is killed at a
// point of a fixed draw: in its start, or right after its n-th rename (a
// folder moved, a file replaced), wherever a change then is. After each
// round the running host, once it took up the changes, and a host started
// then load every preset their lists show: every one loads, no bank or
// sub-bank is shown with nothing to load, and the lists are the disk's.
// (LUMO_KILL_ROUNDS and LUMO_KILL_SEED draw other rounds: two kills each.)
TEST(KillsBesideARunningHostTest, EveryListedEntryLoadsAfterKillsAtRandomPoints) {
  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  const LibraryTree tree(data);
  tree.addBank(0, "Factory", true);
  tree.addSubBank(0, 0, "Keys");
  tree.addPreset(0, 0, 0, "Piano", "VOLUME 0.5\n");
  tree.addBank(1, "Lib");
  tree.addSubBank(1, 0, "Main");
  tree.addPreset(1, 0, 0, "Init", "VOLUME 0.5\n");
  tree.addPreset(1, 0, 1, "Two", "VOLUME 0.25\n");
  tree.addSubBank(1, 1, "Pads");
  tree.addPreset(1, 1, 0, "Warm", "VOLUME 0.125\n");
  tree.addPreset(1, 1, 1, "Cold", "VOLUME 0.0625\n");
  tree.addBank(2, "User");
  tree.addSubBank(2, 0, "Only");
  tree.addPreset(2, 0, 0, "One", "VOLUME 0.75\n");
  tree.addPreset(2, 0, 1, "Other", "VOLUME 0.375\n");
  PeerProcess running(LUMO_PLUGIN_PEER);
  ASSERT_EQ(running.readLine(), "ready");

  const char* roundsAsked = std::getenv("LUMO_KILL_ROUNDS");
  const char* seedAsked = std::getenv("LUMO_KILL_SEED");
  const int rounds = roundsAsked != nullptr ? std::atoi(roundsAsked) : 15;
  std::mt19937 draw(seedAsked != nullptr ? unsigned(std::atoi(seedAsked)) : 74u);
  int kills = 0, unloadable = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<PeerProcess>> hosts;
    std::vector<bool> alive;
    for (int k = 0; k < 2; ++k) {
      const bool inItsStart = std::uniform_int_distribution<int>(0, 99)(draw) < 20;
      const int renames = std::uniform_int_distribution<int>(1, inItsStart ? 12 : 800)(draw);
      std::vector<std::string> options;
      if (inItsStart) options = {"--die-after-renames", std::to_string(renames)};
      hosts.push_back(std::make_unique<PeerProcess>(LUMO_PLUGIN_PEER, options));
      alive.push_back(hosts.back()->readLine() == "ready");
      if (alive.back() && !inItsStart) {
        EXPECT_EQ(hosts.back()->ask("die-after-renames " + std::to_string(renames)), "armed");
      }
    }
    for (int turn = 0; turn < 40 && (alive[0] || alive[1]); ++turn)
      for (std::size_t k = 0; k < hosts.size(); ++k) {
        if (!alive[k]) continue;
        const std::string tag = "h" + std::to_string(round) + char('a' + k) + std::to_string(turn) + "x";
        alive[k] = hosts[k]->ask("churn " + tag + " " + std::to_string(draw())) == "done";
      }
    for (auto& host : hosts) {
      host->kill();  // those still alive too, between two changes
      ++kills;
    }
    ASSERT_NO_FATAL_FAILURE(expectTheRunningAndANewHostLoadEveryEntry(running, data, &unloadable));
  }
  // The running host ends last and leaves the snapshot; a start reads it.
  running.send("quit");
  EXPECT_EQ(running.finish(), 0);
  PeerProcess last(LUMO_PLUGIN_PEER);
  ASSERT_EQ(last.readLine(), "ready");
  unloadable += expectEveryListedEntryLoads(last, data);
  last.send("quit");
  EXPECT_EQ(last.finish(), 0);
  std::printf("[ figures  ] %d entries listed that did not load, over %d kills\n", unloadable, kills);
}

// Two hosts each delete one of the last two entries of a level, both from
// lists that show the two (the tool bar lets each through): the presets of a
// sub-bank, the sub-banks of a bank, the banks of the library. The level
// keeps an entry that loads, the default one the repair would give it, and
// the host whose deletion took the last entry (and then loads the first
// preset there) is told of nothing that went wrong.
TEST(KillsBesideARunningHostTest, TwoHostsDeletingTheLastTwoEntriesOfALevelLeaveOneThatLoads) {
  struct Case {
    const char* what;
    const char* chooseA;  // the entry each host stands on and deletes
    const char* chooseB;
    const char* level;     // the tool bar's level of the deletion
    const char* listed;    // what the lists then show
  };
  const Case cases[] = {
      {"the presets of a sub-bank", "select Lib Pair X", "select Lib Pair Y", "2",
       "Lib { Main: Init Pair: Default_Preset } User { Only: One } "},
      {"the sub-banks of a bank", "select Lib Main Init", "select Lib Pair X", "1",
       "Lib { Default_SubBank: Default_Preset } User { Only: One } "},
      {"the banks of the library", "select Lib Main Init", "select User Only One", "0",
       "Default_Bank { Default_SubBank: Default_Preset } "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
    const LibraryTree tree(data);
    tree.addBank(0, "Lib");
    tree.addSubBank(0, 0, "Main");
    tree.addPreset(0, 0, 0, "Init", "VOLUME 0.5\n");
    tree.addSubBank(0, 1, "Pair");
    tree.addPreset(0, 1, 0, "X", "VOLUME 0.25\n");
    tree.addPreset(0, 1, 1, "Y", "VOLUME 0.125\n");
    tree.addBank(1, "User");
    tree.addSubBank(1, 0, "Only");
    tree.addPreset(1, 0, 0, "One", "VOLUME 0.75\n");
    PeerProcess running(LUMO_PLUGIN_PEER);
    ASSERT_EQ(running.readLine(), "ready");
    {
      TwoPeerHosts hosts;
      ASSERT_EQ(hosts.a.ask(c.chooseA), "0");
      ASSERT_EQ(hosts.b.ask(c.chooseB), "0");
      // At once: whichever comes second takes the last entry.
      hosts.a.send(std::string("toolbar-delete ") + c.level);
      hosts.b.send(std::string("toolbar-delete ") + c.level);
      EXPECT_EQ(hosts.a.readLine(), "done");
      EXPECT_EQ(hosts.b.readLine(), "done");
      EXPECT_EQ(listsOnDisk(data).listed, c.listed);
      for (PeerProcess* host : {&hosts.a, &hosts.b}) {
        ASSERT_EQ(host->ask("sync"), "synced");
        expectEveryListedEntryLoads(*host, data);
      }
    }
    ASSERT_NO_FATAL_FAILURE(expectTheRunningAndANewHostLoadEveryEntry(running, data));
    running.send("quit");
    EXPECT_EQ(running.finish(), 0);
  }
}

}  // namespace
}  // namespace kills_beside_a_running_host_test
