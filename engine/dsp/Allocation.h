#pragma once
// How the engine and its units allocate: only while they are set up (the
// engine's or a unit's init), never while rendering, and without exceptions.
// allocateArray gives value-initialised (zeroed) elements, or null when the
// memory is not there; the init that asked frees what it already got and
// returns 1, and the engine's init then fails as a whole.
//
// Zeroing also maps every page of the block, so the render thread never
// takes a block's first page fault. A fresh page costs a fault of its own on
// its first write; a platform can map all of a block's pages in one call,
// which costs far less. The plug-in installs such a page mapper once, before
// its first engine starts; the engine itself takes no platform headers.
// Without one, the zeroing maps the pages one by one.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace lumo::engine {

// Maps the whole pages of [start, start + bytes) ready for writing; the
// bytes keep their values. May do nothing.
using PageMapper = void (*)(void* start, std::size_t bytes);

// Process-wide; any thread, before or between engines' inits.
void setPageMapper(PageMapper mapper);
// Calls the installed mapper, if any.
void mapPages(void* start, std::size_t bytes);

template <class T>
[[nodiscard]] std::unique_ptr<T[]> allocateArray(std::size_t count) {
  if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>) {
    // Left unwritten until its pages are mapped, then zeroed.
    std::unique_ptr<T[]> block(new (std::nothrow) T[count]);
    if (!block) return block;
    mapPages(block.get(), count * sizeof(T));
    std::fill_n(block.get(), count, T{});
    return block;
  } else {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
  }
}

}  // namespace lumo::engine
