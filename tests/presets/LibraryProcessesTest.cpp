// Processes side by side on one data folder: each holds its own library, a
// bank made in one is listed by the other after its next sync, a process
// killed outright leaves a valid instance number and every preset behind,
// and changes of the tree wait for each other, never for a dead process.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "presets/CrossProcessLock.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::PeerProcess;
using testing::TestDataFolder;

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

}  // namespace
}  // namespace lumo::presets
