#include "platform/memory/PageMapping.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

// Linux 5.14 and later; older headers lack the name, older kernels answer EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace lumo::platform {

bool mapPagesForWriting(void* start, std::size_t bytes) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + bytes) & ~(page - 1);
  if (bytes == 0 || end <= first) return false;
  return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

void* takeFreshPages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  // A private writable mapping is populated for writing (on every kernel
  // that knows the flag): its pages are the process's own, zeroed.
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  // The mapping's last page is the block's too. Unmapped as a whole, it
  // needs no giving back to children.
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ::madvise(pages, (bytes + page - 1) / page * page, MADV_DONTFORK);
  return pages;
}

void giveBackPages(void* start, std::size_t bytes) {
  if (start != nullptr && bytes != 0) ::munmap(start, bytes);
}

}  // namespace lumo::platform
