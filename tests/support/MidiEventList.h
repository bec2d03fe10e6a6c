/*
 * Keeps short MIDI events by value and, on get(), builds a VstEvents header in a byte buffer of
 * its own whose slots point into that list, so the returned pointer holds only until the next add,
 * clear or get.
 */
#pragma once
// A list of short MIDI events for a plug-in's processEvents, frames given per event.

#include <vector>

#include "platform/vst2/VstInterface.h"

namespace lumo::testing {

class MidiEventList {
 public:
  void add(int frame, unsigned char status, unsigned char data1, unsigned char data2 = 0) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = frame;
    e.midiData[0] = char(status);
    e.midiData[1] = char(data1);
    e.midiData[2] = char(data2);
    events_.push_back(e);
  }
  void clear() { events_.clear(); }
  VstEvents* get() {
    // Room for the header plus one pointer per event, every byte zeroed first.
    storage_.assign(sizeof(VstEvents) + events_.size() * sizeof(VstEvent*), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage_.data());
    list->numEvents = VstInt32(events_.size());
    VstEvent** slots = eventSlots(*list);
    for (size_t i = 0; i < events_.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&events_[i]);
    return list;
  }

 private:
  std::vector<VstMidiEvent> events_;
  std::vector<unsigned char> storage_;
};

}  // namespace lumo::testing
