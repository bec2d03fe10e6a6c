// MIDI held back while another thread owns the record: played in arrival
// order, and beyond the list's room only the controls whose position must
// survive, each at its latest value.

#include <gtest/gtest.h>

#include <vector>

#include "plugin/midi/HeldBackMidi.h"

namespace {

using lumo::plugin::HeldBackMidi;
using Message = HeldBackMidi::Message;

std::vector<std::vector<int>> replayed(HeldBackMidi& held) {
  std::vector<std::vector<int>> played;
  held.replay([&](const Message& m) { played.push_back({m.kind, m.data1, m.data2}); });
  return played;
}

TEST(HeldBackMidi, PlaysInOrderAndKeepsTheLatestOfEachLastingControlBeyondItsRoom) {
  HeldBackMidi held;
  held.hold({0xB0, 0, 74, 10});
  held.hold({0xE0, 0, 0, 20});
  held.hold({0xC0, 0, 5, 0});
  EXPECT_EQ(replayed(held), (std::vector<std::vector<int>>{{0xB0, 74, 10}, {0xE0, 0, 20}, {0xC0, 5, 0}}));
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(replayed(held).empty()) << "played once";

  for (int i = 0; i < HeldBackMidi::kCapacity; ++i) held.hold({0xB0, 0, 74, i % 128});
  // Beyond the room: the bend and the program change keep their latest
  // value, a controller without a lasting position is dropped.
  held.hold({0xE0, 0, 0, 1});
  held.hold({0xC0, 0, 9, 0});
  held.hold({0xE0, 0, 0, 64});
  held.hold({0xB0, 0, 74, 99});
  const auto played = replayed(held);
  ASSERT_EQ(played.size(), std::size_t(HeldBackMidi::kCapacity) + 2);
  EXPECT_EQ(played[HeldBackMidi::kCapacity], (std::vector<int>{0xE0, 0, 64}));
  EXPECT_EQ(played[HeldBackMidi::kCapacity + 1], (std::vector<int>{0xC0, 9, 0})) << "after the wheels and pedals";
  EXPECT_TRUE(held.empty());
}

}  // namespace
