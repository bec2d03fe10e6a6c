/*
 * Counts, per thread, the memory-map calls made while counting is armed. Two routes feed the one
 * thread-local counter: the engine's page source and mapper are replaced by wrappers that count
 * and then call the platform's page functions, and in a build without a sanitizer the process-wide
 * mmap, mmap64, munmap, mremap and madvise are replaced by versions that count and then make the
 * system call themselves. Starting zeroes the count and then arms it, and stopping disarms it and
 * returns the count. watchEngineMaps overwrites whatever source and mapper are installed, so it
 * has to run after the plug-in has installed its own.
 */
#include "tests/support/ThreadMemoryMaps.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>

#include "engine/dsp/Allocation.h"
#include "platform/memory/PageMapping.h"

namespace {

// Each thread has its own flag, so calls on other threads are never counted while this one is
// armed.
thread_local bool tCountingMaps = false;
// Kept after a stop and zeroed only by the next start.
thread_local int tMapsMade = 0;

void countMap() {
  if (tCountingMaps) ++tMapsMade;
}

void* takeCounted(std::size_t bytes) {
  countMap();
  return lumo::platform::takeFreshPages(bytes);
}
void giveCounted(void* start, std::size_t bytes) {
  countMap();
  lumo::platform::giveBackPages(start, bytes);
}
void mapCounted(void* start, std::size_t bytes) {
  countMap();
  lumo::platform::mapPagesForWriting(start, bytes);
}
// Static storage, so the pointer handed to setPageSource stays valid for the whole program.
constexpr lumo::engine::PageSource kCountedPages{&takeCounted, &giveCounted};

}  // namespace

namespace lumo::testing {

void watchEngineMaps() {
  // The previous mapper and source are not kept: the counted versions call the platform functions
  // directly.
  lumo::engine::setPageMapper(&mapCounted);
  lumo::engine::setPageSource(&kCountedPages);
}

void startCountingThreadMaps() {
  // Zeroed before arming, so the count starts from zero and not from an earlier run's total.
  tMapsMade = 0;
  tCountingMaps = true;
}

int stopCountingThreadMaps() {
  tCountingMaps = false;
  return tMapsMade;
}

}  // namespace lumo::testing

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature and GCC through the macros below. Either one is
// enough to leave out the replacements, because a sanitizer's runtime intercepts these calls
// itself.
#define LUMO_SANITIZED_MAPS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMO_SANITIZED_MAPS 1
#endif

#ifndef LUMO_SANITIZED_MAPS
// Straight to the kernel, as the C library's own do: the C library's
// allocator maps through its internal calls, which these do not replace.
extern "C" {

// Exported (the build hides what it does not name): a plug-in loaded with
// dlopen calls these too.
#define LUMO_EXPORTED __attribute__((visibility("default")))

// Makes the system call directly, because calling the C library's mmap would resolve back to this
// function. On failure syscall returns -1, which cast to a pointer is the MAP_FAILED value callers
// test for.
LUMO_EXPORTED void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) noexcept {
  countMap();
  return reinterpret_cast<void*>(::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

LUMO_EXPORTED void* mmap64(void* address, std::size_t length, int protection, int flags, int fd,
                           off_t offset) noexcept {
  // Forwards to the replacement above, so each call is counted once.
  return mmap(address, length, protection, flags, fd, offset);
}

LUMO_EXPORTED int munmap(void* address, std::size_t length) noexcept {
  countMap();
  return static_cast<int>(::syscall(SYS_munmap, address, length));
}

// The fifth argument exists only with MREMAP_FIXED. Otherwise a null new address is passed, which
// the kernel does not read without that flag.
LUMO_EXPORTED void* mremap(void* address, std::size_t oldLength, std::size_t newLength, int flags, ...) noexcept {
  countMap();
  void* newAddress = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list more;
    va_start(more, flags);
    newAddress = va_arg(more, void*);
    va_end(more);
  }
  return reinterpret_cast<void*>(::syscall(SYS_mremap, address, oldLength, newLength, flags, newAddress));
}

// Counted like the mapping calls, even though it changes no mapping.
LUMO_EXPORTED int madvise(void* address, std::size_t length, int advice) noexcept {
  countMap();
  return static_cast<int>(::syscall(SYS_madvise, address, length, advice));
}

#undef LUMO_EXPORTED

}  // extern "C"
#endif
