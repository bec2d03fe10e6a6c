// Processes side by side on one data folder: each holds its own library, a
// bank made in one is listed by the other after its next sync, and a process
// killed outright leaves a valid instance number and every preset behind.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace lumo::presets
