/*
 * Reads and adds events for the fixed-room event list. Once the room is full, only note-offs whose
 * channel and pitch are in range are kept, one per key.
 */
#include "torvalin/src/vst3/Vst3EventList.h"

namespace torvalin::vst3 {

using namespace Steinberg;

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& event) {
  if (index < 0 || index >= getEventCount()) return kResultFalse;
  event = mEvents[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& event) {
  if (mEvents.size() < mRoom) {
    mEvents.push_back(event);
    return kResultOk;
  }
  if (event.type != Vst::Event::kNoteOffEvent) return kResultFalse;
  const int channel = event.noteOff.channel, pitch = event.noteOff.pitch;
  if (channel < 0 || channel >= kChannels || pitch < 0 || pitch >= kPitches) return kResultFalse;
  // Example: channel 2 and pitch 60 give bit 2 × 128 + 60 = 316.
  const std::size_t key = static_cast<std::size_t>(channel * kPitches + pitch);
  if (mKeptOffs.test(key)) return kResultOk;  // that key is released already
  mKeptOffs.set(key);
  mEvents.push_back(event);  // within the reserved room: no allocation
  return kResultOk;
}

}  // namespace torvalin::vst3
