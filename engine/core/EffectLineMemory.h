#pragma once
// The delay memory of the master-bus effects with lines (the chorus and the
// stereo delay, as long as their settings read at the current rate) exists
// only while the effect is switched on, the histories of the soft clippers
// (mixer and amplifier, 110 kB) only while clipping is on, and the
// oscillators' triangle rings (192 kB) only while some oscillator plays a
// triangle. Below, "effect" names any of these four users.
//
// A thread other than the render thread allocates it, zeroed, so that every
// page is mapped before the render thread writes to it (and, for the chorus
// and the delay, which write through all of theirs in their first pass,
// touched, since a page's first touch can cost more than its mapping), and hands it over
// in a slot of its effect's own (at most one block per effect is on its way
// at a time), never through the engine's request queue: a provider stalled in
// the middle of a hand-over holds back nothing else. The render thread lends
// it to the effect. When the effect is switched off the render thread only drops it
// and says so; the next thread that provides memory frees it. This side
// keeps ownership throughout, so nothing is freed while the render thread
// may still reach it.
//
// An effect holds one block. When its settings or the rate need a block of
// another size the render thread asks for one (wanted, with its size); it
// moves the effect onto the new block and lets the old one go, which the
// next provider frees. For that moment an effect has two blocks.
//
// Provider calls run on any thread but the render thread, one at a time
// (the engine serialises them with a lock of their own, which no thread
// posting a message takes); render calls run on the render thread, or at
// set-up while no render runs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"

namespace lumo::engine {

enum LinedEffect : int32_t {
  kLinedChorus = 0,
  kLinedDelay = 1,
  kLinedClippers = 2,
  kLinedTriangles = 3,
  kLinedEffectCount = 4
};

// What the render thread receives for an effect.
struct LineHandOver {
  int32_t effect = 0;
  int32_t generation = 0;  // counts the blocks this effect was given, from 1
  float* memory = nullptr;
  std::size_t floats = 0;
};

class EffectLineMemory {
 public:
  // ---- Provider side ----
  // Frees every block the render thread took and no longer holds.
  void freeDropped();
  // A block of `floats` for `effect`: true with its hand-over. For a
  // switch-on (`resize` false) only when the effect has no block out (held,
  // or on its way); for a block of another size (`resize`) when none is on
  // its way. False then, or when the memory is not there.
  bool provide(int effect, std::size_t floats, bool resize, LineHandOver& handOver);
  // Puts a hand-over of provide into its effect's slot, where the render
  // thread finds it (takeSent).
  void send(const LineHandOver& handOver);
  // The hand-over is not given after all: frees its block.
  void withdraw(const LineHandOver& handOver);
  // Floats of the block the render thread wants for the effect; 0: none.
  std::size_t wanted(int effect) const { return wanted_[index(effect)].load(std::memory_order_acquire); }
  // Floats of the block the effect takes when switched on now.
  std::size_t switchOnSize(int effect) const { return switchOnSize_[index(effect)].load(std::memory_order_acquire); }
  // Resident bytes of the blocks this side owns (given, on their way or dropped).
  std::size_t ownedBytes() const;

  // ---- Render side ----
  // The block sent for `effect` that has not arrived yet: true with it.
  bool takeSent(int effect, LineHandOver& handOver) const;
  // A hand-over arrived; `held` when the effect took its block (and let go
  // of the one it had, if any).
  void received(const LineHandOver& handOver, bool held);
  // The effect let its block go (it reads silence now).
  void dropped(int effect);
  // The effect is switched on and has no block, or one of the wrong size: a
  // provider should give one of `floats` (0: it wants none).
  void setWanted(int effect, std::size_t floats) { store(wanted_[index(effect)], floats); }
  void setSwitchOnSize(int effect, std::size_t floats) { store(switchOnSize_[index(effect)], floats); }
  // Any effect waiting for a block, or a dropped block waiting to be freed.
  bool needsProvider() const;

 private:
  static int index(int effect) { return effect > kLinedChorus && effect < kLinedEffectCount ? effect : kLinedChorus; }
  // Written every block: only a change is stored.
  static void store(std::atomic<std::size_t>& to, std::size_t floats) {
    if (to.load(std::memory_order_relaxed) != floats) to.store(floats, std::memory_order_release);
  }

  struct Block {
    lumo::engine::EngineArray<float> memory;
    std::size_t floats = 0;
    int32_t generation = 0;
  };
  static constexpr int kSlots = 2;  // the block held, and its replacement
  Block blocks_[kLinedEffectCount][kSlots];  // provider side
  int32_t generations_[kLinedEffectCount] = {};
  // Render side, read by providers: the generation the effect received last
  // and the one it holds (0: none).
  std::atomic<int32_t> received_[kLinedEffectCount] = {};
  std::atomic<int32_t> held_[kLinedEffectCount] = {};
  std::atomic<std::size_t> wanted_[kLinedEffectCount] = {};
  std::atomic<std::size_t> switchOnSize_[kLinedEffectCount] = {};
  // The slot of each effect: written by a provider only once every block
  // sent before has arrived, published by its generation.
  LineHandOver sent_[kLinedEffectCount] = {};
  std::atomic<int32_t> sentGeneration_[kLinedEffectCount] = {};
  std::atomic<bool> toFree_{false};  // a block was dropped, refused or replaced since the last freeDropped
};

}  // namespace lumo::engine
