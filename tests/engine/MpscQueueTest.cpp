// The engine's hand-over queue between any number of posting threads and the
// render thread: every item arrives once, each producer's in the order it
// pushed them, and a full queue refuses rather than waits. Built with the
// thread sanitizer as well (label "threads").

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/dsp/MpscQueue.h"

namespace {

struct Item {
  int32_t producer;
  int32_t sequence;
};

TEST(MpscQueue, AFullQueueRefusesAndTakesAgainOnceEmptied) {
  MpscQueue<Item> queue(5);
  ASSERT_EQ(queue.capacity(), 8u) << "rounded up to a power of two";
  for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(queue.push({0, i}));
  EXPECT_FALSE(queue.push({0, 8}));
  Item item{};
  for (int32_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(queue.pop(item));
    EXPECT_EQ(item.sequence, i);
  }
  EXPECT_FALSE(queue.pop(item));
  // Round the ring many times: the slots' turns stay in step.
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_TRUE(queue.push({1, i}));
    ASSERT_TRUE(queue.pop(item));
    ASSERT_EQ(item.sequence, i);
  }
}

TEST(MpscQueue, ProducersOnSeveralThreadsLoseNothingAndKeepTheirOrder) {
  constexpr int kProducers = 4;
  constexpr int32_t kItems = 20000;
  MpscQueue<Item> queue(64);  // small: producers meet a full queue often
  std::atomic<int> refused{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int32_t i = 0; i < kItems; ++i) {
        while (!queue.push({p, i})) {
          refused.fetch_add(1, std::memory_order_relaxed);
          std::this_thread::yield();
        }
      }
    });
  }
  std::vector<int32_t> next(kProducers, 0);
  int64_t taken = 0;
  Item item{};
  while (taken < int64_t(kProducers) * kItems) {
    if (!queue.pop(item)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_GE(item.producer, 0);
    ASSERT_LT(item.producer, kProducers);
    ASSERT_EQ(item.sequence, next[std::size_t(item.producer)]) << "producer " << item.producer;
    ++next[std::size_t(item.producer)];
    ++taken;
  }
  for (std::thread& t : producers) t.join();
  EXPECT_FALSE(queue.pop(item));
  for (int32_t n : next) EXPECT_EQ(n, kItems);
}

}  // namespace
