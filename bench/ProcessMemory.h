#pragma once
// What this process holds in memory, read from /proc/self and the C
// library's allocator, for the benchmarks that measure a footprint.
//
// residentKb is the resident set (what `ps` shows). A MemoryMap splits it by
// mapping (a shared library, the heap, anonymous blocks) into pages the
// process made itself (anonymous: heap, mmap'd blocks, stacks, a library's
// data it wrote to; what it keeps) and pages of files it mapped (code and
// read-only data of shared libraries, fonts: the kernel's page cache, which
// it may drop and read again).

#include <cstddef>
#include <map>
#include <string>

namespace lumo::bench {

// Resident set of this process in kB, from /proc/self/statm.
double residentKb();

struct MappingMemory {
  long rssKb = 0;
  long anonymousKb = 0;  // made by the process; the rest are a file's pages
  long filePagesKb() const { return rssKb - anonymousKb; }
};

struct MemoryMap {
  // By mapping name: a file's path, "[heap]", "[stack]", "[anonymous]" for
  // nameless blocks (large allocations, thread arenas, toolkit images).
  std::map<std::string, MappingMemory> byName;
  MappingMemory total;
  // The allocator's view (mallinfo2), in kB: pages of the main heap
  // (arena), blocks it mmap'd for large requests, and the bytes in use.
  long heapArenaKb = 0;
  long heapMappedKb = 0;
  long heapInUseKb = 0;
};

// Reads /proc/self/smaps and the allocator's figures.
MemoryMap readMemoryMap();

// Prints what grew from `before` to `after`: the totals (resident,
// anonymous, file pages, the allocator's figures) and the mappings
// whose resident pages changed by at least `thresholdKb`, largest first.
void printMemoryGrowth(const char* title, const MemoryMap& before, const MemoryMap& after,
                       long thresholdKb = 256);

}  // namespace lumo::bench
