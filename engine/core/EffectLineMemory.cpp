#include "engine/core/EffectLineMemory.h"

#include "engine/dsp/Allocation.h"

namespace lumo::engine {

void EffectLineMemory::freeDropped() {
  toFree_.store(false, std::memory_order_relaxed);
  for (int e = 0; e < kLinedEffectCount; ++e) {
    Block& block = blocks_[e];
    if (!block.memory) continue;
    // Still on its way, or still lent: keep it.
    if (received_[e].load(std::memory_order_acquire) != block.generation) continue;
    if (held_[e].load(std::memory_order_acquire) == block.generation) continue;
    block.memory.reset();
    block.floats = 0;
  }
}

bool EffectLineMemory::provide(int effect, std::size_t floats, LineHandOver& handOver) {
  const int e = index(effect);
  Block& block = blocks_[e];
  if (block.memory) return false;
  block.memory = allocateArray<float>(floats);  // zeroed: every page is mapped here
  if (!block.memory) return false;
  block.floats = floats;
  block.generation = ++generations_[e];
  handOver = LineHandOver{effect, block.generation, block.memory.get(), floats};
  return true;
}

void EffectLineMemory::withdraw(const LineHandOver& handOver) {
  Block& block = blocks_[index(handOver.effect)];
  if (block.generation != handOver.generation) return;
  block.memory.reset();
  block.floats = 0;
}

std::size_t EffectLineMemory::ownedBytes() const {
  std::size_t bytes = 0;
  for (const Block& block : blocks_) bytes += block.floats * sizeof(float);
  return bytes;
}

void EffectLineMemory::received(const LineHandOver& handOver, bool held) {
  const int e = index(handOver.effect);
  if (held) held_[e].store(handOver.generation, std::memory_order_release);
  received_[e].store(handOver.generation, std::memory_order_release);
  if (!held) toFree_.store(true, std::memory_order_release);
}

void EffectLineMemory::dropped(int effect) {
  held_[index(effect)].store(0, std::memory_order_release);
  toFree_.store(true, std::memory_order_release);
}

bool EffectLineMemory::needsProvider() const {
  if (toFree_.load(std::memory_order_acquire)) return true;
  for (int e = 0; e < kLinedEffectCount; ++e) {
    if (wanted_[e].load(std::memory_order_acquire)) return true;
  }
  return false;
}

}  // namespace lumo::engine
