#pragma once
// Pages of [start, start + bytes) the process has touched, as mincore tells
// them: with pages from a source that leaves them unmapped, the pages written
// or read since.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

inline std::size_t residentPages(const void* start, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags((bytes + page - 1) / page);
  EXPECT_EQ(::mincore(const_cast<void*>(start), bytes, flags.data()), 0);
  std::size_t resident = 0;
  for (unsigned char f : flags) resident += f & 1;
  return resident;
}
