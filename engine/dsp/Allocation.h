#pragma once
// How the engine and its units allocate: only while they are set up (the
// engine's or a unit's init), never while rendering, and without exceptions.
// allocateArray gives value-initialised (zeroed) elements, or null when the
// memory is not there; the init that asked frees what it already got and
// returns 1, and the engine's init then fails as a whole.
//
// Every page of a block is mapped before the render thread sees it, so the
// render thread never takes a block's first page fault. A fresh page costs a
// fault of its own on its first write; a platform can map all of a block's
// pages in one call, which costs far less. Two hooks, installed by the
// plug-in once before its first engine starts (the engine itself takes no
// platform headers):
// - a page source gives blocks of a page and more (kFreshPagesFrom bytes)
//   whole pages of their own, mapped and zeroed by the system, and takes
//   them back when the block is freed. Smaller blocks share runs of its
//   pages (kSharedRunBytes each), cut one after the other and given back
//   as a whole once every block cut from a run is freed: what the render
//   thread writes is on the source's pages, none of it on the heap's (the
//   plug-in's source keeps its pages out of forked children, which would
//   share them until the next write of each, a page fault on the render
//   thread). Nothing writes such a block before its unit does (unless its
//   owner touches it with touchPages, for a unit that writes all of it
//   soon), and a page its unit never uses is never touched: on a virtual machine each page's first touch can cost tens of
//   microseconds even when it is mapped, far more than mapping it. Zeroing a block of a
//   few pages from the heap touches them all (and the heap's own headers);
//   from the source, a second instance touches about 20 fewer pages.
// - a page mapper maps the pages of the other blocks (from the heap) before
//   they are zeroed.
// Without them the blocks come from the heap and their zeroing maps the
// pages one by one.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace lumo::engine {

// Maps the whole pages of [start, start + bytes) ready for writing; the
// bytes keep their values. May do nothing.
using PageMapper = void (*)(void* start, std::size_t bytes);

// Whole pages for one block: take gives pages holding `bytes`, mapped and
// zeroed, or null; give takes them back (the same `bytes`).
struct PageSource {
  void* (*take)(std::size_t bytes);
  void (*give)(void* start, std::size_t bytes);
};

// Blocks of at least this size take pages of their own from the page source.
constexpr std::size_t kFreshPagesFrom = 4 * 1024;
// Smaller ones are cut from shared runs of this size, each on a cache line of its own.
constexpr std::size_t kSharedRunBytes = 16 * 1024;
constexpr std::size_t kSharedBlockAlignment = 64;

// Process-wide; any thread, before or between engines' inits. A source must
// outlive every block taken from it.
void setPageMapper(PageMapper mapper);
void setPageSource(const PageSource* source);
// Calls the installed mapper, if any.
void mapPages(void* start, std::size_t bytes);

// Writes one byte of every page in [start, start + bytes) with the value it
// holds. On a virtual machine the first write to a page from the process
// can cost tens of microseconds even when the page is mapped; a block the
// render thread will write through soon is touched here, on the thread that
// allocates it, so that the render thread does not pay for it.
void touchPages(void* start, std::size_t bytes);

// A run of a source's pages small blocks are cut from.
struct SharedRun;

// Pages a block took from a source.
struct FreshPages {
  void* start = nullptr;
  std::size_t bytes = 0;
  const PageSource* source = nullptr;
  SharedRun* run = nullptr;  // the block is cut from a shared run
};
// Pages of the installed source for a block of `bytes` aligned to
// `alignment`: none (start null) without a source, for an empty block, or
// when the source has none.
FreshPages takeFreshPages(std::size_t bytes, std::size_t alignment);
// A block cut from `run` is freed (any thread but the render thread).
void releaseSharedBlock(SharedRun* run);

// Frees a block of allocateArray: destroys its elements and gives its
// memory back where it came from.
template <class T>
struct ArrayRelease {
  std::size_t count = 0;
  FreshPages pages;  // start null: the block is the heap's

  void operator()(T* block) const noexcept {
    std::destroy_n(block, count);
    if (pages.run != nullptr) {
      releaseSharedBlock(pages.run);
    } else if (pages.source != nullptr) {
      pages.source->give(pages.start, pages.bytes);
    } else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete[](block, std::align_val_t(alignof(T)));
    } else {
      ::operator delete[](block);
    }
  }
};

template <class T>
using EngineArray = std::unique_ptr<T[], ArrayRelease<T>>;

template <class T>
[[nodiscard]] EngineArray<T> allocateArray(std::size_t count) {
  constexpr bool kZeroIsValue = std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>;
  if (count > std::size_t(-1) / sizeof(T)) return nullptr;
  const std::size_t bytes = count * sizeof(T);
  const FreshPages pages = takeFreshPages(bytes, alignof(T));
  void* memory = pages.start;
  const bool fresh = memory != nullptr;
  if (!fresh) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      memory = ::operator new[](bytes, std::align_val_t(alignof(T)), std::nothrow);
    } else {
      memory = ::operator new[](bytes, std::nothrow);
    }
    if (memory == nullptr) return nullptr;
    mapPages(memory, bytes);
  }
  T* block = static_cast<T*>(memory);
  if constexpr (kZeroIsValue) {
    // Fresh pages are zero already; heap memory is zeroed here.
    if (!fresh) std::memset(memory, 0, bytes);
    std::uninitialized_default_construct_n(block, count);  // writes nothing
  } else {
    std::uninitialized_value_construct_n(block, count);  // no exceptions in the engine
  }
  return EngineArray<T>(block, ArrayRelease<T>{count, pages});
}

}  // namespace lumo::engine
