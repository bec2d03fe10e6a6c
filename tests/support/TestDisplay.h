#pragma once
// The private X display of a test that opens windows (XvfbDisplay: a bare
// Xvfb, no window manager, no atom made in advance, as a user's server may
// be), and the check that comes with it: from the first display on, every
// test of the program fails on each X error reported to the process between
// its start and its end (its fixture's destruction included), named with its
// codes. A host that keeps Xlib's default error handler exits on the first
// one, so no count of them is harmless. A suite gets the check by using this
// display; nothing to add to its fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/testhost/XvfbDisplay.h"

namespace lumo::testing {

class XErrorCheck : public ::testing::EmptyTestEventListener {
 public:
  // Listens from the first call on, once per program (gtest owns it then).
  static void watch() {
    static const bool listening = [] {
      ::testing::UnitTest::GetInstance()->listeners().Append(new XErrorCheck);
      return true;
    }();
    (void)listening;
  }

  // gtest calls the end of a test before its own printer's, so the failures
  // count for the test that caused them.
  void OnTestStart(const ::testing::TestInfo&) override { first_ = lumo::host::XvfbDisplay::errorCount(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::vector<std::string> errors = lumo::host::XvfbDisplay::errorsSince(first_);
    first_ += static_cast<int>(errors.size());
    // Each kind once, with its count: a window's requests repeat.
    std::vector<std::pair<std::string, int>> kinds;
    for (const std::string& error : errors) {
      auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == error; });
      if (kind == kinds.end()) kinds.emplace_back(error, 1);
      else ++kind->second;
    }
    for (const auto& [error, count] : kinds) ADD_FAILURE() << "X error during the test (" << count << "x): " << error;
  }

 private:
  // Listening may start inside a test (its fixture made the first display).
  XErrorCheck() : first_(lumo::host::XvfbDisplay::errorCount()) {}

  int first_;
};

class TestDisplay : public lumo::host::XvfbDisplay {
 public:
  explicit TestDisplay(int width = 1280, int height = 1024) : XvfbDisplay(width, height) { XErrorCheck::watch(); }
};

}  // namespace lumo::testing
