#include <gtest/gtest.h>

#include <vector>

#include "engine/core/NoteFifo.h"

namespace {

TEST(NoteFifo, KeepsArrivalOrder) {
  CNoteFifo fifo;
  EXPECT_TRUE(fifo.empty());
  fifo.push(60, 100);
  fifo.push(-60, 64);
  fifo.push(-1, 0);
  int32_t note, velocity;
  ASSERT_TRUE(fifo.pop(note, velocity));
  EXPECT_EQ(note, 60);
  EXPECT_EQ(velocity, 100);
  ASSERT_TRUE(fifo.pop(note, velocity));
  EXPECT_EQ(note, -60);
  ASSERT_TRUE(fifo.pop(note, velocity));
  EXPECT_EQ(note, -1);
  EXPECT_FALSE(fifo.pop(note, velocity));
}

TEST(NoteFifo, OverflowDropsTheSurplusAndKeepsEveryPendingEvent) {
  CNoteFifo fifo;
  for (int i = 0; i < 100; ++i) fifo.push(21 + i, i);
  EXPECT_EQ(fifo.pending(), 63);
  EXPECT_EQ(fifo.droppedCount(), 37);
  int32_t note, velocity;
  for (int i = 0; i < 63; ++i) {
    ASSERT_TRUE(fifo.pop(note, velocity));
    EXPECT_EQ(note, 21 + i);  // the oldest events survive untouched
  }
  EXPECT_TRUE(fifo.empty());
  // Room again after draining, across the wrap of the indices.
  EXPECT_TRUE(fifo.push(70, 1));
  ASSERT_TRUE(fifo.pop(note, velocity));
  EXPECT_EQ(note, 70);
}

// Once the ring is full, releases are kept aside (one per note; an
// all-notes-off makes the note-offs before it moot) and come after the
// ring's events; note-ons are refused from then until the ring is drained.
TEST(NoteFifo, ReleasesOfAFullRingAreKeptAndComeLast) {
  struct Event { int32_t note, velocity; };
  struct Case {
    const char* name;
    std::vector<Event> pushed;  // after 63 note-ons of notes 21..83 fill the ring
    std::vector<Event> after;   // what pops after those 63
    int dropped;
  };
  const Case cases[] = {
      {"note-offs, one twice", {{-60, 10}, {-30, 20}, {-60, 30}}, {{-30, 20}, {-60, 30}}, 0},
      {"a note-on between releases is refused", {{-40, 1}, {90, 100}, {-90, 2}}, {{-40, 1}, {-90, 2}}, 1},
      {"all-notes-off after note-offs", {{-40, 1}, {-1, 5}, {-50, 3}}, {{-1, 5}}, 0},
      {"note-offs only, then all of them", {{-21, 0}, {-127, 0}}, {{-21, 0}, {-127, 0}}, 0},
  };
  for (const Case& c : cases) {
    CNoteFifo fifo;
    for (int i = 0; i < 63; ++i) ASSERT_TRUE(fifo.push(21 + i, 100));
    for (const Event& e : c.pushed) fifo.push(e.note, e.velocity);
    EXPECT_EQ(fifo.pending(), 63 + static_cast<int>(c.after.size())) << c.name;
    EXPECT_EQ(fifo.droppedCount(), c.dropped) << c.name;
    int32_t note, velocity;
    for (int i = 0; i < 63; ++i) {
      ASSERT_TRUE(fifo.pop(note, velocity)) << c.name;
      EXPECT_EQ(note, 21 + i) << c.name;
    }
    for (const Event& e : c.after) {
      ASSERT_TRUE(fifo.pop(note, velocity)) << c.name;
      EXPECT_EQ(note, e.note) << c.name;
      EXPECT_EQ(velocity, e.velocity) << c.name;
    }
    EXPECT_FALSE(fifo.pop(note, velocity)) << c.name;
    EXPECT_TRUE(fifo.push(70, 1)) << c.name << ": room again after the drain";
  }
  CNoteFifo cleared;
  for (int i = 0; i < 64; ++i) cleared.push(-(21 + i), 0);
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
}

}  // namespace
