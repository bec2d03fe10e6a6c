#pragma once
// The MIDI step of a VST 3 process call (audio thread, allocation-free):
// the packets of the host's MIDI input node become note and pressure events
// in the input event list and, through the plug-in's MIDI mapping, points on
// parameter queues of the input changes. Every parameter value also goes to
// the controller's queue: the controller learns it on the GUI thread, never
// from here.
//
//   0x8n note off          note-off event, pitch d1, velocity d2/127
//   0x9n note on           note-on event (velocity 0 stays a note-on)
//   0xAn poly pressure     poly-pressure event, pressure d2/127
//   0xBn controller        mapped parameter of controller d1, value d2/127
//   0xCn program change    the channel's program parameter, d1/steps (d1 <= steps)
//   0xDn channel pressure  mapped parameter 128, value d1/127
//   0xEn pitch bend        mapped parameter 129, value (d2*128 + d1)/16383
//
// Data bytes are 7-bit: their top bit is masked off. Events and points sit
// at the packet's timestamp; events carry the live flag for immediate packets.

#include "platform/aax/AAX.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "torvalin/src/vst3/Vst3MidiMapping.h"

class AAX_IMIDINode;

namespace torvalin::vst3 {

class ParameterChangeTransfer;

class CHandleMidi {
public:
  // events: null when the plug-in has no event input (notes and pressure are
  // then dropped); toController may be null.
  static void PushInputMidiEvents(AAX_IMIDINode* node, Steinberg::Vst::IEventList* events,
                                  Steinberg::Vst::IParameterChanges* changes, const Vst3MidiMapping& mapping,
                                  ParameterChangeTransfer* toController);
  static void PushPacket(const AAX_CMidiPacket& packet, Steinberg::Vst::IEventList* events,
                         Steinberg::Vst::IParameterChanges* changes, const Vst3MidiMapping& mapping,
                         ParameterChangeTransfer* toController);
};

}  // namespace torvalin::vst3
