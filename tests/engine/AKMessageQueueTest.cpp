/*
 * Checks a bounded queue of four-int messages. A pop on an empty queue returns false, and each
 * pushed message pops exactly once. A message whose second int is kEmpty is refused. A full queue
 * refuses pushes until a pop frees a slot. Messages pushed by a producer thread reach the consumer
 * whole and in order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/AKMessageQueue.h"

namespace {

TEST(AKMessageQueue, PopsWhatWasPushedOnceAndRefusesTheReservedValue) {
  AKMessageQueue queue(200);
  int32_t out[4];
  EXPECT_FALSE(queue.pop(out));

  const int32_t message[4] = {1, 2, 3, 4};
  ASSERT_TRUE(queue.push(message));
  ASSERT_TRUE(queue.pop(out));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[3], 4);
  EXPECT_FALSE(queue.pop(out));

  // With kEmpty in the second int, the push returns false, and the pop after it shows nothing was
  // stored.
  const int32_t reserved[4] = {0, AKMessageQueue::kEmpty, 0, 0};
  EXPECT_FALSE(queue.push(reserved));
  EXPECT_FALSE(queue.pop(out));
}

TEST(AKMessageQueue, FullQueueRefusesUntilOneIsTakenAndIndicesWrap) {
  AKMessageQueue queue(200);
  for (int i = 0; i < 200; ++i) {
    const int32_t message[4] = {i, 0, 0, 0};
    ASSERT_TRUE(queue.push(message)) << i;
  }
  const int32_t extra[4] = {999, 0, 0, 0};
  EXPECT_FALSE(queue.push(extra));

  int32_t out[4];
  ASSERT_TRUE(queue.pop(out));
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(queue.push(extra));  // lands in the freed slot 0
  for (int i = 1; i < 200; ++i) {
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out[0], i);
  }
  ASSERT_TRUE(queue.pop(out));
  EXPECT_EQ(out[0], 999);
  EXPECT_FALSE(queue.pop(out));
}

TEST(AKMessageQueue, ConsumerThreadSeesEveryMessageWholeAndInOrder) {
  AKMessageQueue queue(16);
  constexpr int kCount = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kCount;) {
      const int32_t message[4] = {i, i + 1, i + 2, i + 3};
      // With room for only 16 messages the producer often finds the queue full, so it keeps the
      // same i until the push succeeds.
      if (queue.push(message)) ++i;
      else std::this_thread::yield();
    }
  });
  int expected = 0;
  int32_t out[4];
  while (expected < kCount) {
    if (!queue.pop(out)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(out[0], expected);
    ASSERT_EQ(out[3], expected + 3);
    ++expected;
  }
  producer.join();
}

}  // namespace
