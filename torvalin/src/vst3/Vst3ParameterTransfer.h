#pragma once
// Parameter changes crossing from one thread to another: a ring for exactly
// one writing thread and one reading thread, lock-free on both sides. Its
// room is fixed by setMaxParameters (while neither side uses it); a change
// that finds the ring full is dropped and counted.

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace torvalin::vst3 {

class ParameterChanges;

class ParameterChangeTransfer {
public:
  struct Change {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
    Steinberg::int32 offset;
  };

  // Room for four changes per parameter, at least 256.
  void setMaxParameters(Steinberg::int32 count);

  // ---- The writing thread ----
  bool addChange(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset);
  // Every point of every queue of a process call's output list.
  void transferChangesFrom(Steinberg::Vst::IParameterChanges& changes);

  // ---- The reading thread ----
  bool getNextChange(Change& change);
  // Moves every waiting change into a process call's input list.
  void transferChangesTo(ParameterChanges& changes);
  void removeChanges();

  std::uint64_t dropped() const { return mDropped.load(std::memory_order_relaxed); }

private:
  std::vector<Change> mRing;
  std::size_t mMask = 0;
  std::atomic<std::size_t> mWritten{0};
  std::atomic<std::size_t> mRead{0};
  std::atomic<std::uint64_t> mDropped{0};
};

}  // namespace torvalin::vst3
