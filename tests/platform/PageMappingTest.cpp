// Mapping a block's pages in one call: every whole page inside the range is
// resident afterwards, the partial pages at its ends and what lies outside
// are not touched, and the bytes keep their values.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/memory/PageMapping.h"

namespace {

std::vector<bool> residentPages(unsigned char* start, std::size_t pages) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags(pages);
  EXPECT_EQ(::mincore(start, pages * page, flags.data()), 0);
  std::vector<bool> resident(pages);
  for (std::size_t i = 0; i < pages; ++i) resident[i] = (flags[i] & 1) != 0;
  return resident;
}

TEST(PageMapping, MapsTheWholePagesInsideTheRangeOnly) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 12;
  void* area = ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(area);
  base[5 * page + 7] = 42;  // page 5 mapped and holding a value before

  // From inside page 1 to inside page 9: pages 2..8 are whole.
  ASSERT_TRUE(lumo::platform::mapPagesForWriting(base + page + 100, 8 * page));
  const std::vector<bool> resident = residentPages(base, kPages);
  for (std::size_t i = 0; i < kPages; ++i) EXPECT_EQ(resident[i], i >= 2 && i <= 8) << "page " << i;
  EXPECT_EQ(base[5 * page + 7], 42);
  EXPECT_EQ(base[3 * page], 0);

  // No whole page inside: nothing to map.
  EXPECT_FALSE(lumo::platform::mapPagesForWriting(base + 10 * page + 1, page - 2));
  EXPECT_FALSE(lumo::platform::mapPagesForWriting(base + 10 * page, 0));
  EXPECT_FALSE(residentPages(base, kPages)[10]);
  ::munmap(area, kPages * page);
}

}  // namespace
