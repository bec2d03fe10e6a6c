/*
 * Implements the value queues and the change list of one process call. ParameterChanges owns a
 * pool of ParamValueQueue objects sized by setMaxParameters. mUsed counts the queues holding a
 * parameter in this call, and clearQueue only resets that count, so the queues are reused.
 * addParameterData returns the existing queue for an id already present, or resets the next free
 * one.
 */
#include "torvalin/src/vst3/Vst3ParameterChanges.h"

#include <algorithm>

namespace torvalin::vst3 {

using namespace Steinberg;

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& offset, Vst::ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kResultFalse;
  offset = mPoints[static_cast<std::size_t>(index)].offset;
  value = mPoints[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 offset, Vst::ParamValue value, int32& index) {
  // The binary search finds the first point at or after offset, so an equal offset is overwritten
  // rather than added twice.
  const auto at = std::lower_bound(mPoints.begin(), mPoints.end(), offset,
                                   [](const Point& point, int32 o) { return point.offset < o; });
  if (at != mPoints.end() && at->offset == offset) {
    at->value = value;
  } else {
    // A full queue refuses only new offsets; replacing the value at an existing offset still
    // succeeds.
    if (mPoints.size() >= static_cast<std::size_t>(kMaxPoints)) return kResultFalse;
    mPoints.insert(at, Point{offset, value});  // within the reserved room: no allocation
  }
  index = static_cast<int32>(std::lower_bound(mPoints.begin(), mPoints.end(), offset,
                                              [](const Point& point, int32 o) { return point.offset < o; }) -
                             mPoints.begin());
  return kResultOk;
}

void ParameterChanges::setMaxParameters(int32 count) {
  const auto wanted = static_cast<std::size_t>(std::max<int32>(1, count));
  mQueues.resize(wanted);
  for (auto& queue : mQueues)
    if (queue == nullptr) queue = std::make_unique<ParamValueQueue>();
  // Shrinking the pool also cuts mUsed, so getParameterData never indexes past the vector.
  mUsed = std::min<int32>(mUsed, static_cast<int32>(wanted));
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= mUsed) return nullptr;
  return mQueues[static_cast<std::size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
  // Each id has at most one queue among those in use.
  for (int32 i = 0; i < mUsed; ++i) {
    if (mQueues[static_cast<std::size_t>(i)]->getParameterId() == id) {
      index = i;
      return mQueues[static_cast<std::size_t>(i)].get();
    }
  }
  if (static_cast<std::size_t>(mUsed) >= mQueues.size()) return nullptr;
  index = mUsed++;
  ParamValueQueue* queue = mQueues[static_cast<std::size_t>(index)].get();
  queue->reset(id);
  return queue;
}

}  // namespace torvalin::vst3
