#include "engine/dsp/Allocation.h"

#include <atomic>

namespace lumo::engine {

namespace {
std::atomic<PageMapper> installedMapper{nullptr};
std::atomic<const PageSource*> installedSource{nullptr};
}  // namespace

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

FreshPages takeFreshPages(std::size_t bytes) {
  const PageSource* source = installedSource.load(std::memory_order_acquire);
  if (source == nullptr || bytes < kFreshPagesFrom) return {};
  void* start = source->take(bytes);
  if (start == nullptr) return {};
  return FreshPages{start, bytes, source};
}

}  // namespace lumo::engine
