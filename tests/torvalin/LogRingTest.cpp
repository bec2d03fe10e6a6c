// The log's per-thread rings under load: bursts from many threads drain
// complete and in order, a ring holds exactly its size, lines that do not fit
// are dropped and reported, never written past the storage (the address
// sanitizer build watches these tests).

#include "torvalin/src/log/CLogBuffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects everything the buffers drain.
struct Collector {
  std::mutex lock;
  std::string text;
  static void Sink(void* context, const char* bytes, std::size_t length) {
    auto* self = static_cast<Collector*>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    self->text.append(bytes, length);
  }
};

std::string Line(int thread, int number) {
  return "thread " + std::to_string(thread) + " line " + std::to_string(number) + " " + std::string(40, 'x') + "\n";
}

TEST(LogRing, BurstsFromManyThreadsDrainCompleteAndInOrder) {
  Collector out;
  CLogBuffers buffers("test", &Collector::Sink, &out);
  buffers.StartThread();
  constexpr int kThreads = 8;
  constexpr int kLines = 3000;  // each thread writes about 16 rings' worth
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&buffers, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = Line(t, i);
        // A full ring refuses the line; the writer drains it soon.
        while (!buffers.Write(line.data(), line.size())) std::this_thread::yield();
      }
    });
  for (auto& thread : threads) thread.join();
  buffers.StopThread();

  std::map<int, int> next;
  std::istringstream lines(out.text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("thread ", 0) != 0) continue;  // the writer's own notices
    std::istringstream fields(line);
    std::string word;
    int thread = 0, number = 0;
    fields >> word >> thread >> word >> number;
    ASSERT_EQ(number, next[thread]) << "thread " << thread;
    ++next[thread];
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LogRing, HoldsExactlyItsSizeAndDropsWhatDoesNotFit) {
  Collector out;
  CLogBuffers buffers("test", &Collector::Sink, &out);  // no writer thread: nothing drains meanwhile
  const std::string piece(1000, 'a');
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(buffers.Write(piece.data(), piece.size())) << i;
  EXPECT_FALSE(buffers.Write("b", 1)) << "a full ring takes nothing more";
  EXPECT_EQ(buffers.DroppedFull(), 1u);
  buffers.Flush();
  EXPECT_EQ(out.text.substr(0, 10000), std::string(10000, 'a')) << "a full ring reads full, not empty";
  EXPECT_NE(out.text.find("Writing too fast"), std::string::npos) << "the drop is reported";

  // Wrapped around the end of the storage, still whole and in order.
  out.text.clear();
  const std::string wrapped = std::string(4000, 'c') + std::string(3000, 'd');
  ASSERT_TRUE(buffers.Write(wrapped.data(), wrapped.size()));
  buffers.Flush();
  EXPECT_EQ(out.text, wrapped);
}

TEST(LogRing, ALineIsCutToTheLongestALineMayBe) {
  Collector out;
  CLogBuffers buffers("test", &Collector::Sink, &out);
  const std::string huge(12000, 'z');
  ASSERT_TRUE(buffers.Write(huge.data(), huge.size()));
  buffers.Flush();
  EXPECT_EQ(out.text, std::string(CLogBuffers::kMaxLineLength, 'z'));
}

TEST(LogRing, MoreThreadsThanRingsLoseLinesNotMemory) {
  Collector out;
  CLogBuffers buffers("test", &Collector::Sink, &out);
  constexpr int kThreads = CLogBuffers::kRingCount + 5;
  std::atomic<int> written{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      const std::string line = "one line\n";
      if (buffers.Write(line.data(), line.size())) ++written;
      // Every thread stays alive until all have written: no thread identity is reused.
      ++done;
      while (done.load() < kThreads) std::this_thread::yield();
    });
  for (auto& thread : threads) thread.join();
  buffers.Flush();
  EXPECT_EQ(written.load(), CLogBuffers::kRingCount);
  EXPECT_EQ(buffers.DroppedNoRing(), 5u);
  EXPECT_NE(out.text.find("TOO MANY THREADS"), std::string::npos);
}

}  // namespace
