#include "engine/dsp/Allocation.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace lumo::engine {

struct SharedRun {
  unsigned char* start = nullptr;
  const PageSource* source = nullptr;
  std::size_t used = 0;
  int blocks = 0;  // cut and not freed yet
};

namespace {
std::atomic<PageMapper> installedMapper{nullptr};
std::atomic<const PageSource*> installedSource{nullptr};

// The run small blocks are cut from now, and the lock of every run's count.
std::mutex sharedRunsLock;
SharedRun* currentRun = nullptr;

// Gives a run back once nothing is cut from it any more (under the lock),
// the current one too: a run kept with nothing in it would outlive the
// module that made it (a host unloads the plug-in with its last instance).
void giveBackIfDone(SharedRun* run) {
  if (run->blocks > 0) return;
  if (run == currentRun) currentRun = nullptr;
  run->source->give(run->start, kSharedRunBytes);
  std::free(run);
}

FreshPages cutSharedBlock(const PageSource* source, std::size_t bytes) {
  const std::size_t size = (bytes + kSharedBlockAlignment - 1) / kSharedBlockAlignment * kSharedBlockAlignment;
  const std::lock_guard<std::mutex> guard(sharedRunsLock);
  if (currentRun == nullptr || currentRun->source != source || currentRun->used + size > kSharedRunBytes) {
    void* pages = source->take(kSharedRunBytes);
    if (pages == nullptr) return {};
    // The run's record comes from malloc, not operator new: the process
    // (a host, a test) may replace the global operators, and whatever frees
    // the last block frees the record with the same function that made it.
    auto* run = static_cast<SharedRun*>(std::malloc(sizeof(SharedRun)));
    if (run != nullptr) *run = SharedRun{static_cast<unsigned char*>(pages), source, 0, 0};
    if (run == nullptr) {
      source->give(pages, kSharedRunBytes);
      return {};
    }
    SharedRun* previous = currentRun;
    currentRun = run;
    if (previous != nullptr) giveBackIfDone(previous);
  }
  void* block = currentRun->start + currentRun->used;
  currentRun->used += size;
  ++currentRun->blocks;
  return FreshPages{block, bytes, source, currentRun};
}
}  // namespace

void releaseSharedBlock(SharedRun* run) {
  const std::lock_guard<std::mutex> guard(sharedRunsLock);
  --run->blocks;
  giveBackIfDone(run);
}

void setPageMapper(PageMapper mapper) { installedMapper.store(mapper, std::memory_order_release); }

void setPageSource(const PageSource* source) { installedSource.store(source, std::memory_order_release); }

void mapPages(void* start, std::size_t bytes) {
  if (PageMapper mapper = installedMapper.load(std::memory_order_acquire)) mapper(start, bytes);
}

void touchPages(void* start, std::size_t bytes) {
  constexpr std::size_t kSmallestPage = 4096;
  volatile unsigned char* const bytesOf = static_cast<unsigned char*>(start);
  const auto rewrite = [bytesOf](std::size_t at) {
    const unsigned char held = bytesOf[at];
    bytesOf[at] = held;  // a write: a read alone may map the page read-only
  };
  for (std::size_t at = 0; at < bytes; at += kSmallestPage) rewrite(at);
  if (bytes != 0) rewrite(bytes - 1);
}

FreshPages takeFreshPages(std::size_t bytes, std::size_t alignment) {
  const PageSource* source = installedSource.load(std::memory_order_acquire);
  if (source == nullptr || bytes == 0) return {};
  if (bytes < kFreshPagesFrom) return alignment <= kSharedBlockAlignment ? cutSharedBlock(source, bytes) : FreshPages{};
  void* start = source->take(bytes);
  if (start == nullptr) return {};
  return FreshPages{start, bytes, source};
}

}  // namespace lumo::engine
