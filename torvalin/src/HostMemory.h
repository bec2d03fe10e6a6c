#pragma once
// Blocks the host hands over carry their own size (a chunk's size field).
// A size that claims more than the host allocated would make the wrapper
// read or write past the block; where the claim runs into memory that is not
// mapped (or not readable) this check finds it without touching the memory,
// so the block is refused instead of crashing the host. A claim that stays
// inside other mapped memory cannot be told apart from a true one.

#include <cstddef>

namespace torvalin {

// True when every byte from data to data + size - 1 can be read (size 0:
// true; a null block of any other size: false).
bool IsReadable(const void* data, std::size_t size);

}  // namespace torvalin
