#include "torvalin/src/HostMemory.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace torvalin {

namespace {

constexpr int kBatch = 256;  // pages probed per system call

std::uintptr_t PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uintptr_t>(size) : 4096;
}

// One byte of each page from `at` to `end`, through the kernel: an address
// that cannot be read gives an error rather than a fault.
enum class Probe { Readable, Unreadable, Unavailable };

Probe ProbeWithProcessRead(std::uintptr_t at, std::uintptr_t end, std::uintptr_t page) {
  char sink[kBatch] = {};
  iovec local[kBatch], remote[kBatch];
  const pid_t self = ::getpid();
  while (at < end) {
    int count = 0;
    for (; count < kBatch && at < end; ++count) {
      local[count] = {sink + count, 1};
      remote[count] = {reinterpret_cast<void*>(at), 1};
      at = (at & ~(page - 1)) + page;
    }
    const ssize_t got = ::process_vm_readv(self, local, static_cast<unsigned long>(count), remote,
                                           static_cast<unsigned long>(count), 0);
    if (got == count) continue;
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) return Probe::Unavailable;
    return Probe::Unreadable;
  }
  return Probe::Readable;
}

// Where the call above is not allowed: writing a byte into a pipe fails
// with EFAULT for an address that cannot be read.
Probe ProbeWithPipe(std::uintptr_t at, std::uintptr_t end, std::uintptr_t page) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Probe::Unavailable;
  Probe result = Probe::Readable;
  char sink = 0;
  while (at < end && result == Probe::Readable) {
    ssize_t written = -1;
    do written = ::write(ends[1], reinterpret_cast<const void*>(at), 1);
    while (written < 0 && errno == EINTR);
    if (written != 1 || ::read(ends[0], &sink, 1) != 1) result = Probe::Unreadable;
    at = (at & ~(page - 1)) + page;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  return result;
}

}  // namespace

bool IsReadable(const void* data, std::size_t size) {
  if (size == 0) return true;
  if (data == nullptr) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  if (size > UINTPTR_MAX - start) return false;
  const std::uintptr_t end = start + size;
  const std::uintptr_t page = PageSize();
  Probe probe = ProbeWithProcessRead(start, end, page);
  if (probe == Probe::Unavailable) probe = ProbeWithPipe(start, end, page);
  // With neither way to look, the block is taken at its word, as before.
  return probe != Probe::Unreadable;
}

}  // namespace torvalin
