#include "HeapCallCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
std::atomic<int> gFrees{0};
}  // namespace

namespace lumo::test {

void startCountingHeapCalls() {
  gAllocations = 0;
  gFrees = 0;
  gCounting = true;
}

HeapCalls stopCountingHeapCalls() {
  gCounting = false;
  return HeapCalls{gAllocations.load(), gFrees.load()};
}

}  // namespace lumo::test

// Replacing the global operator new and delete with malloc and free is the
// standard's own replacement mechanism; g++ cannot see that and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr && gCounting.load(std::memory_order_relaxed)) gFrees.fetch_add(1);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
