// The controls whose position lasts beyond the message, kept at their latest
// value when a list of MIDI kept for later runs full: the pitch wheel,
// controllers 1, 4, 11 and 64, the bank selects (0, 32) and the program
// change, played in that order; every other message is not kept.

#include <gtest/gtest.h>

#include <vector>

#include "plugin/midi/LatestLastingControls.h"

namespace {

struct Sent {
  int kind = 0;
  int data1 = 0;
  int data2 = 0;
};

std::vector<std::vector<int>> replayedControls(lumo::plugin::LatestLastingControls<Sent>& kept) {
  std::vector<std::vector<int>> played;
  kept.replay([&](const Sent& m) { played.push_back({m.kind, m.data1, m.data2}); });
  return played;
}

TEST(LatestLastingControls, KeepsTheLatestOfEachAndPlaysThemInTheirOrder) {
  lumo::plugin::LatestLastingControls<Sent> kept;
  const auto send = [&](int kind, int data1, int data2) { kept.keep(kind, data1, Sent{kind, data1, data2}); };
  // Each lasting control twice, in another order than the replay's: the
  // second value is the one kept.
  for (const int value : {10, 20}) {
    send(0xC0, 9 + value, 0);  // program change
    send(0xB0, 32, value + 1);
    send(0xB0, 0, value + 2);
    send(0xB0, 64, value + 3);
    send(0xB0, 11, value + 4);
    send(0xB0, 4, value + 5);
    send(0xB0, 1, value + 6);
    send(0xE0, 0, value + 7);  // pitch wheel
  }
  // Nothing else lasts: other controllers, all-notes-off, notes, pressure.
  for (const int controller : {2, 7, 10, 33, 63, 65, 74, 123})
    send(0xB0, controller, 99);
  for (const int kind : {0x80, 0x90, 0xA0, 0xD0, 0xF0})
    send(kind, 64, 99);

  EXPECT_EQ(replayedControls(kept), (std::vector<std::vector<int>>{{0xE0, 0, 27},
                                                                   {0xB0, 1, 26},
                                                                   {0xB0, 4, 25},
                                                                   {0xB0, 11, 24},
                                                                   {0xB0, 64, 23},
                                                                   {0xB0, 0, 22},
                                                                   {0xB0, 32, 21},
                                                                   {0xC0, 29, 0}}));
  EXPECT_TRUE(replayedControls(kept).empty()) << "played once";
}

}  // namespace
