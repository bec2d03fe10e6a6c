#pragma once
// The events of one process call, in a list of fixed room (2048 events by
// default): adding, reading and clearing allocate nothing; an event beyond
// the room is refused.

#include "pluginterfaces/vst/ivstevents.h"
#include "torvalin/src/vst3/Vst3HostObject.h"

#include <vector>

namespace torvalin::vst3 {

class EventList final : public Vst3HostObject<Steinberg::Vst::IEventList> {
public:
  static constexpr Steinberg::int32 kDefaultRoom = 2048;

  explicit EventList(Steinberg::int32 room = kDefaultRoom) { mEvents.reserve(static_cast<std::size_t>(room)); }

  void clear() { mEvents.clear(); }
  Steinberg::int32 room() const { return static_cast<Steinberg::int32>(mEvents.capacity()); }

  Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override;

private:
  std::vector<Steinberg::Vst::Event> mEvents;
};

}  // namespace torvalin::vst3
