#pragma once
// The events of one process call, in a list of fixed room (2048 events by
// default): adding, reading and clearing allocate nothing. Once the room is
// taken, further events are refused, except note-offs: those go into a
// reserve with a place for every channel and pitch (a second note-off of a
// key kept there changes nothing), so that no note is left sounding however
// many events share a call.

#include "pluginterfaces/vst/ivstevents.h"
#include "torvalin/src/vst3/Vst3HostObject.h"

#include <bitset>
#include <vector>

namespace torvalin::vst3 {

class EventList final : public Vst3HostObject<Steinberg::Vst::IEventList> {
public:
  static constexpr Steinberg::int32 kDefaultRoom = 2048;
  static constexpr int kChannels = 16;
  static constexpr int kPitches = 128;

  explicit EventList(Steinberg::int32 room = kDefaultRoom)
      : mRoom(static_cast<std::size_t>(room > 0 ? room : 0)) {
    mEvents.reserve(mRoom + kChannels * kPitches);
  }

  void clear() {
    mEvents.clear();
    mKeptOffs.reset();
  }
  Steinberg::int32 room() const { return static_cast<Steinberg::int32>(mRoom); }

  Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override;

private:
  std::size_t mRoom;
  std::vector<Steinberg::Vst::Event> mEvents;
  std::bitset<kChannels * kPitches> mKeptOffs;  // note-offs in the reserve, by channel and pitch
};

}  // namespace torvalin::vst3
