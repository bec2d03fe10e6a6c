#include "torvalin/src/vst3/Vst3EventList.h"

namespace torvalin::vst3 {

using namespace Steinberg;

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& event) {
  if (index < 0 || index >= getEventCount()) return kResultFalse;
  event = mEvents[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& event) {
  if (mEvents.size() >= mEvents.capacity()) return kResultFalse;
  mEvents.push_back(event);
  return kResultOk;
}

}  // namespace torvalin::vst3
