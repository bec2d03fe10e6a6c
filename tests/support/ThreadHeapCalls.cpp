/*
 * Counts the heap allocations one thread makes between a start call and a stop call by replacing
 * every global operator new and delete. Each replacement new adds to a thread_local count only
 * while that thread's own flag is set, so allocations on other threads never count. Frees are
 * never counted. All the replacements take memory from malloc or aligned_alloc and give it back
 * through free.
 */
#include "tests/support/ThreadHeapCalls.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
}  // namespace

namespace lumo::testing {

void startCountingThreadAllocations() {
  // The count is reset here, so each start begins at zero and a nested start drops the outer
  // count.
  tAllocations = 0;
  tCounting = true;
}

int stopCountingThreadAllocations() {
  // The count is kept but stops growing until the next start.
  tCounting = false;
  return tAllocations;
}

}  // namespace lumo::testing

// Every form is replaced, so that what one allocates another frees alike
// (malloc or aligned_alloc, and free). A replacement that pairs them with
// malloc and free itself is the standard's own mechanism; the compiler
// cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* Allocate(std::size_t size) noexcept {
  if (tCounting) ++tAllocations;
  // Zero bytes still get a one-byte block, because operator new must return a distinct non-null
  // pointer.
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (tCounting) ++tAllocations;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size == 0 ? align : (size + align - 1) / align * align);
  return std::aligned_alloc(align, rounded);
}
}  // namespace

void* operator new(std::size_t size) {
  // A null from malloc becomes bad_alloc here; the nothrow forms return the null instead.
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
// The array form goes through the scalar one, so it adds to the count only once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
// The sized forms ignore the size, because free needs none.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

// Aligned memory also comes back through free, which aligned_alloc permits.
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = AllocateAligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
