// Mapping a block's pages in one call: every whole page inside the range is
// resident afterwards, the partial pages at its ends and what lies outside
// are not touched, and the bytes keep their values. Fresh pages for a block
// come mapped and zeroed, and go back to the system.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

TEST(PageMapping, FreshPagesComeMappedAndZeroedAndGoBack) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = 5 * page + 100;  // not a whole number of pages
  auto* pages = static_cast<unsigned char*>(lumo::platform::takeFreshPages(bytes));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % page, 0u);
  const std::vector<bool> resident = residentPages(pages, 6);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(resident[i]) << "page " << i;
  for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(pages[i], 0u) << i;
  pages[bytes - 1] = 1;
  lumo::platform::giveBackPages(pages, bytes);
  std::vector<unsigned char> flags(6);
  EXPECT_NE(::mincore(pages, 6 * page, flags.data()), 0) << "unmapped";
  EXPECT_EQ(lumo::platform::takeFreshPages(0), nullptr);
}

}  // namespace
