#pragma once
// Hosts A and B on one data folder: the plug-in driven twice by the peer
// program (PluginLibraryPeer.cpp), on the folder $LUMO_DATA_DIR names (a
// TestDataFolder made, and its library built, before them). Both are ready
// once made; both quit, and are checked to end cleanly, when it goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/PeerProcess.h"

#ifndef LUMO_PLUGIN_PEER
#error "the suite names the peer program in LUMO_PLUGIN_PEER"
#endif

namespace lumo::testing {

struct TwoPeerHosts {
  PeerProcess a;
  PeerProcess b;

  // `options`: both hosts' command line.
  explicit TwoPeerHosts(const std::vector<std::string>& options = {})
      : a(LUMO_PLUGIN_PEER, options), b(LUMO_PLUGIN_PEER, options) {
    ready();
  }
  ~TwoPeerHosts() {
    a.send("quit");
    b.send("quit");
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
  }
  TwoPeerHosts(const TwoPeerHosts&) = delete;
  TwoPeerHosts& operator=(const TwoPeerHosts&) = delete;

  // B takes these steps, each answered "0".
  void byB(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) ASSERT_EQ(b.ask(step), "0") << step;
  }

 private:
  void ready() {
    ASSERT_EQ(a.readLine(), "ready");
    ASSERT_EQ(b.readLine(), "ready");
  }
};

}  // namespace lumo::testing
