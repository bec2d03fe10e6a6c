#include "engine/dsp/Allocation.h"

#include <atomic>

namespace lumo::engine {

namespace {
std::atomic<PageMapper> installedMapper{nullptr};
}  // namespace

void setPageMapper(PageMapper mapper) { installedMapper.store(mapper, std::memory_order_release); }

void mapPages(void* start, std::size_t bytes) {
  if (PageMapper mapper = installedMapper.load(std::memory_order_acquire)) mapper(start, bytes);
}

}  // namespace lumo::engine
