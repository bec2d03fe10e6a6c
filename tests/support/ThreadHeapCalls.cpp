#include "tests/support/ThreadHeapCalls.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
}  // namespace

namespace lumo::testing {

void startCountingThreadAllocations() {
  tAllocations = 0;
  tCounting = true;
}

int stopCountingThreadAllocations() {
  tCounting = false;
  return tAllocations;
}

}  // namespace lumo::testing

// A replacement of the global allocation functions pairs them with malloc
// and free itself; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
