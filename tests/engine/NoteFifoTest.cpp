#include <gtest/gtest.h>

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

}  // namespace
