#include "engine/core/EffectLineMemory.h"

#include "engine/dsp/Allocation.h"

namespace lumo::engine {

void EffectLineMemory::freeDropped() {
  toFree_.store(false, std::memory_order_relaxed);
  for (int e = 0; e < kLinedEffectCount; ++e) {
    for (Block& block : blocks_[e]) {
      if (!block.memory) continue;
      // Still on its way (generations arrive in order), or still lent: keep it.
      if (received_[e].load(std::memory_order_acquire) < block.generation) continue;
      if (held_[e].load(std::memory_order_acquire) == block.generation) continue;
      block.memory.reset();
      block.floats = 0;
    }
  }
}

bool EffectLineMemory::provide(int effect, std::size_t floats, bool resize, LineHandOver& handOver) {
  const int e = index(effect);
  if (floats == 0) return false;
  const int32_t arrived = received_[e].load(std::memory_order_acquire);
  Block* free = nullptr;
  for (Block& block : blocks_[e]) {
    if (!block.memory) {
      free = &block;
      continue;
    }
    if (block.generation > arrived || !resize) return false;  // on its way, or out for a switch-on
  }
  if (free == nullptr) return false;
  free->memory = allocateArray<float>(floats);  // zeroed: every page is mapped here
  if (!free->memory) return false;
  // The chorus and the delay write through all of their lines in the first
  // pass after a switch-on or a move; their pages are touched here, not there.
  if (e == kLinedChorus || e == kLinedDelay) touchPages(free->memory.get(), floats * sizeof(float));
  free->floats = floats;
  free->generation = ++generations_[e];
  handOver = LineHandOver{effect, free->generation, free->memory.get(), floats};
  return true;
}

void EffectLineMemory::send(const LineHandOver& handOver) {
  const int e = index(handOver.effect);
  // provide gave this block only with nothing else on its way: the render
  // thread has taken what the slot held before.
  sent_[e] = handOver;
  sentGeneration_[e].store(handOver.generation, std::memory_order_release);
}

bool EffectLineMemory::takeSent(int effect, LineHandOver& handOver) const {
  const int e = index(effect);
  const int32_t sent = sentGeneration_[e].load(std::memory_order_acquire);
  if (sent == 0 || sent <= received_[e].load(std::memory_order_relaxed)) return false;
  handOver = sent_[e];
  return true;
}

void EffectLineMemory::withdraw(const LineHandOver& handOver) {
  for (Block& block : blocks_[index(handOver.effect)]) {
    if (block.generation != handOver.generation || !block.memory) continue;
    block.memory.reset();
    block.floats = 0;
  }
}

std::size_t EffectLineMemory::ownedBytes() const {
  std::size_t bytes = 0;
  for (const auto& slots : blocks_)
    for (const Block& block : slots) bytes += block.floats * sizeof(float);
  return bytes;
}

void EffectLineMemory::received(const LineHandOver& handOver, bool held) {
  const int e = index(handOver.effect);
  const bool replaced = held && held_[e].load(std::memory_order_relaxed) != 0;
  if (held) held_[e].store(handOver.generation, std::memory_order_release);
  received_[e].store(handOver.generation, std::memory_order_release);
  if (!held || replaced) toFree_.store(true, std::memory_order_release);
}

void EffectLineMemory::dropped(int effect) {
  held_[index(effect)].store(0, std::memory_order_release);
  toFree_.store(true, std::memory_order_release);
}

bool EffectLineMemory::needsProvider() const {
  if (toFree_.load(std::memory_order_acquire)) return true;
  for (int e = 0; e < kLinedEffectCount; ++e) {
    if (wanted_[e].load(std::memory_order_acquire) != 0) return true;
  }
  return false;
}

}  // namespace lumo::engine
