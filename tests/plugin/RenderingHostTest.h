#pragma once
// A test of the rendering host (RenderingHost.h) on a library of its own:
// the host's answers reset around it, the dialogs recorded (no box waits
// for a user), and whether this system lets a thread of the host be
// scheduled in real time. A suite's fixture adds its presets to `tree` in
// its SetUp, after this one's.

#include <gtest/gtest.h>

#include <thread>

#include "presets/RecordingUserDialogs.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::testing {

class RenderingHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderingHost::reset();
    // Real-time scheduling for a thread of this process (root, or a real-time limit).
    std::thread([&] { realTime = scheduleInRealTime(); }).join();
  }
  void TearDown() override { RenderingHost::reset(); }

  TestDataFolder data;
  LibraryTree tree{data};
  lumo::presets::RecordingUserDialogs dialogs;
  lumo::presets::ScopedUserDialogs scoped{dialogs};
  bool realTime = false;
};

}  // namespace lumo::testing
