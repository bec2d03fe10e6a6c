#pragma once
// How the engine and its units allocate: only while they are set up (the
// engine's or a unit's init), never while rendering, and without exceptions.
// allocateArray gives value-initialised (zeroed) elements, or null when the
// memory is not there; the init that asked frees what it already got and
// returns 1, and the engine's init then fails as a whole.

#include <cstddef>
#include <memory>
#include <new>

namespace lumo::engine {

template <class T>
[[nodiscard]] std::unique_ptr<T[]> allocateArray(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace lumo::engine
