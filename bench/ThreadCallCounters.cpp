#include "bench/ThreadCallCounters.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// glibc's own allocator under its exported second names: the replacements
// below count and hand over without looking anything up (a lookup would
// allocate).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Plain values in the program's own thread storage: reading them allocates nothing.
thread_local bool tArmed = false;
thread_local long tAllocations = 0;
thread_local long tFrees = 0;

inline void countAllocation() {
  if (tArmed) ++tAllocations;
}
inline void countFree() {
  if (tArmed) ++tFrees;
}

bool validAlignment(std::size_t alignment) {
  return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof(void*) == 0;
}

}  // namespace

namespace lumo::bench {

void armThreadCallCounting(bool armed) { tArmed = armed; }
bool threadCallCountingArmed() { return tArmed; }
ThreadCalls threadCalls() { return ThreadCalls{tAllocations, tFrees}; }

}  // namespace lumo::bench

extern "C" {

// Exported (the build hides what it does not name): a plug-in loaded with
// dlopen calls these too.
#define LUMO_EXPORTED __attribute__((visibility("default")))

LUMO_EXPORTED void* malloc(std::size_t size) noexcept {
  countAllocation();
  return __libc_malloc(size);
}

LUMO_EXPORTED void* calloc(std::size_t count, std::size_t size) noexcept {
  countAllocation();
  return __libc_calloc(count, size);
}

LUMO_EXPORTED void* realloc(void* memory, std::size_t size) noexcept {
  if (memory != nullptr && size == 0)
    countFree();
  else
    countAllocation();
  return __libc_realloc(memory, size);
}

LUMO_EXPORTED void free(void* memory) noexcept {
  if (memory != nullptr) countFree();
  __libc_free(memory);
}

LUMO_EXPORTED int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
  if (!validAlignment(alignment)) return EINVAL;
  countAllocation();
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *memory = block;
  return 0;
}

LUMO_EXPORTED void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  countAllocation();
  return __libc_memalign(alignment, size);
}

LUMO_EXPORTED void* memalign(std::size_t alignment, std::size_t size) noexcept {
  countAllocation();
  return __libc_memalign(alignment, size);
}

LUMO_EXPORTED void* valloc(std::size_t size) noexcept {
  countAllocation();
  return __libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size);
}

#undef LUMO_EXPORTED

}  // extern "C"
