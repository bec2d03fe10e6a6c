#include "platform/memory/PageMapping.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <type_traits>

// Linux 5.14 and later; older headers lack the name, older kernels answer EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace lumo::platform {

namespace {

std::size_t pageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t wholePages(std::size_t bytes) { return (bytes + pageSize() - 1) / pageSize() * pageSize(); }

void keepOutOfChildren(void* start, std::size_t bytes) { ::madvise(start, wholePages(bytes), MADV_DONTFORK); }

// The fresh blocks not yet kept out of children. Each is marked as the next
// fork begins (pthread_atfork), not as it is mapped: a system call for each
// of an instance's thirty-odd blocks cost its start some 0.1 ms (a twentieth)
// on a virtual machine, and most processes never fork. Trivially destructible,
// so that it outlives every instance, however late the last is destroyed.
// A block that finds it full is marked at once.
struct Unmarked {
  struct Block {
    void* start;
    std::size_t bytes;
  };
  static constexpr int kCapacity = 4096;
  std::mutex mutex;  // held from a fork's preparation to its end, and around each change
  int count = 0;
  bool atFork = false;  // the handlers are registered
  Block blocks[kCapacity] = {};
};
static_assert(std::is_trivially_destructible_v<Unmarked>, "outlives every instance");
Unmarked gUnmarked;  // constant-initialised: ready before any constructor runs

void markBeforeFork() {
  gUnmarked.mutex.lock();
  for (int i = 0; i < gUnmarked.count; ++i) keepOutOfChildren(gUnmarked.blocks[i].start, gUnmarked.blocks[i].bytes);
  gUnmarked.count = 0;
}

void afterFork() { gUnmarked.mutex.unlock(); }

// Under the mutex: true when the block waits for the next fork.
bool leaveForFork(void* start, std::size_t bytes) {
  if (!gUnmarked.atFork) gUnmarked.atFork = ::pthread_atfork(&markBeforeFork, &afterFork, &afterFork) == 0;
  if (!gUnmarked.atFork || gUnmarked.count == Unmarked::kCapacity) return false;
  gUnmarked.blocks[gUnmarked.count++] = Unmarked::Block{start, bytes};
  return true;
}

// Under the mutex: forgets a block given back before any fork marked it.
void forget(void* start) {
  for (int i = 0; i < gUnmarked.count; ++i)
    if (gUnmarked.blocks[i].start == start) {
      gUnmarked.blocks[i] = gUnmarked.blocks[--gUnmarked.count];
      return;
    }
}

}  // namespace

bool mapPagesForWriting(void* start, std::size_t bytes) {
  const std::uintptr_t page = pageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + bytes) & ~(page - 1);
  if (bytes == 0 || end <= first) return false;
  return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

void* takeFreshPages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  // Mapped and registered under the mutex: a fork that begins meanwhile
  // waits, and then finds the block.
  const std::lock_guard<std::mutex> lock(gUnmarked.mutex);
  // A private writable mapping is populated for writing (on every kernel
  // that knows the flag): its pages are the process's own, zeroed.
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  // The mapping's last page is the block's too. Unmapped as a whole, it
  // needs no giving back to children.
  if (!leaveForFork(pages, bytes)) keepOutOfChildren(pages, bytes);
  return pages;
}

void giveBackPages(void* start, std::size_t bytes) {
  if (start == nullptr || bytes == 0) return;
  const std::lock_guard<std::mutex> lock(gUnmarked.mutex);
  forget(start);
  ::munmap(start, bytes);
}

}  // namespace lumo::platform
