// The engine's blocks: zeroed, with their pages handed to the installed page
// mapper before the zeroing, so the zeroing writes to mapped pages; large
// blocks on pages of their own from the installed page source, which nothing
// writes before their unit does, given back to the source when freed.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "ResidentPages.h"
#include "engine/core/EffectLineMemory.h"
#include "engine/dsp/Allocation.h"

using namespace lumo::engine;

namespace {

struct MappedRange {
  void* start = nullptr;
  std::size_t bytes = 0;
};
std::vector<MappedRange> mapped;

// Records the range and scribbles over it: the block must still come back zeroed.
void recordAndScribble(void* start, std::size_t bytes) {
  mapped.push_back({start, bytes});
  std::memset(start, 0xA5, bytes);
}

struct History {
  float input[32];
  int32_t count;
};

template <class T>
void expectZeroedAfterMapping(std::size_t count) {
  mapped.clear();
  auto block = allocateArray<T>(count);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].start, static_cast<void*>(block.get()));
  EXPECT_EQ(mapped[0].bytes, count * sizeof(T));
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
  for (std::size_t i = 0; i < count * sizeof(T); ++i) ASSERT_EQ(bytes[i], 0u) << "byte " << i;
}

TEST(Allocation, BlocksAreMappedThenZeroed) {
  setPageMapper(&recordAndScribble);
  expectZeroedAfterMapping<float>(1);
  expectZeroedAfterMapping<float>(300000);
  expectZeroedAfterMapping<int32_t>(5000);
  expectZeroedAfterMapping<History>(32);
  setPageMapper(nullptr);

  mapped.clear();
  auto block = allocateArray<float>(4096);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(mapped.empty());
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0.0f);
}

// A page source as the platform's, without mapping the pages ahead, so a
// test sees which pages were touched; it records what it gave and got back.
struct SourceLog {
  std::vector<MappedRange> taken, given;
  bool refuse = false;
} sourceLog;

void* takeUnmappedPages(std::size_t bytes) {
  if (sourceLog.refuse) return nullptr;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  sourceLog.taken.push_back({pages, bytes});
  return pages;
}

void giveBack(void* start, std::size_t bytes) {
  sourceLog.given.push_back({start, bytes});
  ::munmap(start, bytes);
}

const PageSource kTestSource{&takeUnmappedPages, &giveBack};

class FreshPageAllocation : public testing::Test {
 protected:
  void SetUp() override {
    sourceLog = SourceLog{};
    setPageSource(&kTestSource);
  }
  void TearDown() override { setPageSource(nullptr); }
};

TEST_F(FreshPageAllocation, LargeBlocksTakePagesNothingWritesAndGiveThemBack) {
  constexpr std::size_t kFloats = 50000;  // 200 kB
  void* start = nullptr;
  {
    auto block = allocateArray<float>(kFloats);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(sourceLog.taken.size(), 1u);
    start = sourceLog.taken[0].start;
    EXPECT_EQ(static_cast<void*>(block.get()), start);
    EXPECT_EQ(sourceLog.taken[0].bytes, kFloats * sizeof(float));
    EXPECT_EQ(residentPages(block.get(), kFloats * sizeof(float)), 0u) << "no page written before its unit writes";
    block[kFloats / 2] = 1.0f;
    EXPECT_EQ(residentPages(block.get(), kFloats * sizeof(float)), 1u);
    for (std::size_t i = 0; i < kFloats; i += 997) ASSERT_EQ(block[i], 0.0f) << i;
    EXPECT_TRUE(sourceLog.given.empty());
  }
  ASSERT_EQ(sourceLog.given.size(), 1u);
  EXPECT_EQ(sourceLog.given[0].start, start);
  EXPECT_EQ(sourceLog.given[0].bytes, kFloats * sizeof(float));
}

TEST_F(FreshPageAllocation, ARefusingSourceLeavesTheBlockToTheHeapZeroed) {
  constexpr std::size_t kFloats = 100000;
  sourceLog.refuse = true;
  // The heap's block as a reused one would be: its bytes not zero before
  // the allocation zeroes them (a block fresh from the system is zero anyway).
  mapped.clear();
  setPageMapper(&recordAndScribble);
  auto block = allocateArray<float>(kFloats);
  setPageMapper(nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(sourceLog.taken.empty());
  EXPECT_EQ(mapped.size(), 1u) << "the heap's block is mapped";
  for (std::size_t i = 0; i < kFloats; ++i) ASSERT_EQ(block[i], 0.0f) << i;
  block.reset();
  EXPECT_TRUE(sourceLog.given.empty()) << "the heap's block goes back to the heap";
}

// Blocks under a page are cut one after the other from runs of the source's
// pages, each on cache lines of its own and zeroed; a run goes back to the
// source once every block cut from it is freed and another run took its place.
TEST_F(FreshPageAllocation, SmallBlocksAreCutFromSharedRunsGivenBackOnceAllAreFreed) {
  constexpr std::size_t kFloats = kFreshPagesFrom / sizeof(float) - 1;  // a line short of a page when rounded
  constexpr std::size_t kPerRun = kSharedRunBytes / kFreshPagesFrom;
  // A run taken by an earlier test may still have room: cut until a run of this test's begins.
  std::vector<EngineArray<float>> earlier, first, second;
  while (sourceLog.taken.empty() && earlier.size() <= kPerRun) earlier.push_back(allocateArray<float>(kFloats));
  ASSERT_EQ(sourceLog.taken.size(), 1u);
  first.push_back(std::move(earlier.back()));
  earlier.pop_back();
  const MappedRange run = sourceLog.taken[0];
  EXPECT_EQ(run.bytes, kSharedRunBytes);
  EXPECT_EQ(static_cast<void*>(first[0].get()), run.start);
  while (first.size() < kPerRun) first.push_back(allocateArray<float>(kFloats));
  EXPECT_EQ(sourceLog.taken.size(), 1u) << kPerRun << " blocks fit one run";
  for (std::size_t n = 0; n < first.size(); ++n) {
    ASSERT_NE(first[n], nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(first[n].get()), static_cast<unsigned char*>(run.start) + n * kFreshPagesFrom);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first[n].get()) % kSharedBlockAlignment, 0u);
    for (std::size_t i = 0; i < kFloats; i += 511) ASSERT_EQ(first[n][i], 0.0f) << i;
    first[n][kFloats - 1] = 1.0f;  // the block's last float is its own
  }
  second.push_back(allocateArray<float>(kFloats));
  ASSERT_EQ(sourceLog.taken.size(), 2u) << "a full run: the next block starts another";
  EXPECT_EQ(second[0][0], 0.0f);
  while (first.size() > 1) first.pop_back();
  EXPECT_TRUE(sourceLog.given.empty()) << "a block cut from the run is still in use";
  first.clear();
  ASSERT_EQ(sourceLog.given.size(), 1u);
  EXPECT_EQ(sourceLog.given[0].start, run.start);
  EXPECT_EQ(sourceLog.given[0].bytes, kSharedRunBytes);
  second.clear();
  ASSERT_EQ(sourceLog.given.size(), 2u) << "the run blocks were cut from last, empty now, is given back too";
  EXPECT_EQ(sourceLog.given[1].start, sourceLog.taken[1].start);
}

// Elements with constructors are value-initialised and destroyed, on either memory.
struct Counted {
  static int alive;
  int value = 7;
  float zeroed{};
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

struct alignas(64) Wide {
  float lanes[16];
};

TEST_F(FreshPageAllocation, ElementsAreConstructedDestroyedAndAligned) {
  for (std::size_t count : {std::size_t(10), kFreshPagesFrom / sizeof(Counted) + 1}) {
    SCOPED_TRACE(count);
    {
      auto block = allocateArray<Counted>(count);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(Counted::alive, int(count));
      EXPECT_EQ(block[count - 1].value, 7);
      EXPECT_EQ(block[count - 1].zeroed, 0.0f);
    }
    EXPECT_EQ(Counted::alive, 0);
  }
  for (std::size_t count : {std::size_t(3), kFreshPagesFrom / sizeof(Wide) + 1}) {
    auto block = allocateArray<Wide>(count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % alignof(Wide), 0u) << count;
    EXPECT_EQ(block[count - 1].lanes[15], 0.0f);
  }
}

TEST_F(FreshPageAllocation, TouchingPagesMapsEachAndKeepsTheBytes) {
  constexpr std::size_t kBytes = 5 * 4096 + 123;
  auto block = allocateArray<unsigned char>(kBytes);
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  block[4096] = 2;
  block[kBytes - 1] = 3;
  touchPages(block.get() + 1, kBytes - 1);  // need not start on a page
  EXPECT_EQ(residentPages(block.get(), kBytes), (kBytes + 4095) / 4096);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[4096], 2);
  EXPECT_EQ(block[kBytes - 1], 3);
  for (std::size_t i = 1; i < kBytes - 1; ++i) {
    if (i != 4096) {
      ASSERT_EQ(block[i], 0) << i;
    }
  }
  touchPages(nullptr, 0);  // nothing to touch
}

// The chorus and the delay write through their whole lines in their first
// pass: their blocks arrive with every page touched, so the render thread
// never pays for a page's first touch. Blocks used in part (the clippers'
// histories, the triangle rings) stay untouched.
TEST_F(FreshPageAllocation, EffectLinesArriveTouchedOtherBlocksDoNot) {
  struct Case {
    LinedEffect effect;
    bool touched;
  };
  constexpr std::size_t kFloats = 20000;  // about 20 pages
  for (const Case& c : {Case{kLinedChorus, true}, Case{kLinedDelay, true}, Case{kLinedClippers, false},
                        Case{kLinedTriangles, false}}) {
    SCOPED_TRACE(c.effect);
    EffectLineMemory memory;
    LineHandOver handOver;
    ASSERT_TRUE(memory.provide(c.effect, kFloats, false, handOver));
    const std::size_t bytes = kFloats * sizeof(float);
    EXPECT_EQ(residentPages(handOver.memory, bytes), c.touched ? (bytes + 4095) / 4096 : 0u);
    for (std::size_t i = 0; i < kFloats; i += 512) ASSERT_EQ(handOver.memory[i], 0.0f) << i;
    memory.withdraw(handOver);
  }
}

}  // namespace
