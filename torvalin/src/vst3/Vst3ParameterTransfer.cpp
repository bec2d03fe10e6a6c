/*
 * Implements a ring of parameter changes for one writing thread and one reading thread. The writer
 * fills the slot at mWritten and publishes it with a release store. The reader acquires mWritten,
 * copies the slot, then releases mRead, which frees the slot for the writer. Both counters only
 * grow; the mask picks the slot.
 */
#include "torvalin/src/vst3/Vst3ParameterTransfer.h"

#include "torvalin/src/vst3/Vst3ParameterChanges.h"

#include <algorithm>

namespace torvalin::vst3 {

using namespace Steinberg;

void ParameterChangeTransfer::setMaxParameters(int32 count) {
  std::size_t room = 256;
  while (room < static_cast<std::size_t>(std::max<int32>(0, count)) * 4) room *= 2;
  mRing.assign(room, Change{});
  mMask = room - 1;
  mWritten.store(0);
  mRead.store(0);
}

bool ParameterChangeTransfer::addChange(Vst::ParamID id, Vst::ParamValue value, int32 offset) {
  const std::size_t written = mWritten.load(std::memory_order_relaxed);
  // written minus read is the number of changes waiting; reaching the room means full. Before
  // setMaxParameters, the empty ring drops every change.
  if (mRing.empty() || written - mRead.load(std::memory_order_acquire) >= mRing.size()) {
    mDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  mRing[written & mMask] = Change{id, value, offset};
  mWritten.store(written + 1, std::memory_order_release);
  return true;
}

void ParameterChangeTransfer::transferChangesFrom(Vst::IParameterChanges& changes) {
  const int32 queues = changes.getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    Vst::IParamValueQueue* queue = changes.getParameterData(q);
    if (queue == nullptr) continue;
    const Vst::ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    for (int32 p = 0; p < points; ++p) {
      int32 offset = 0;
      Vst::ParamValue value = 0.0;
      if (queue->getPoint(p, offset, value) == kResultOk) addChange(id, value, offset);
    }
  }
}

bool ParameterChangeTransfer::getNextChange(Change& change) {
  const std::size_t read = mRead.load(std::memory_order_relaxed);
  if (read == mWritten.load(std::memory_order_acquire)) return false;
  change = mRing[read & mMask];
  mRead.store(read + 1, std::memory_order_release);
  return true;
}

void ParameterChangeTransfer::transferChangesTo(ParameterChanges& changes) {
  Change change{};
  while (getNextChange(change)) {
    int32 index = 0;
    // A change refused by a full list or a full queue is lost.
    if (Vst::IParamValueQueue* queue = changes.addParameterData(change.id, index))
      queue->addPoint(change.offset, change.value, index);
  }
}

// Reader side only: discards everything waiting.
void ParameterChangeTransfer::removeChanges() {
  Change ignored{};
  while (getNextChange(ignored)) {
  }
}

}  // namespace torvalin::vst3
