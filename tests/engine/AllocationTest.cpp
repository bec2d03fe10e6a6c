// The engine's blocks: zeroed, with their pages handed to the installed page
// mapper before the zeroing, so the zeroing writes to mapped pages.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

}  // namespace
