/*
 * Turns host MIDI packets into VST 3 input. Notes and poly pressure become events, while
 * controllers, channel pressure, pitch bend and program changes become parameter points through
 * the mapping. PushInputMidiEvents walks the node's buffer, and PushPacket decodes one packet at a
 * time. Each parameter point goes to the processor's change list and, when a transfer is given, to
 * the transfer as well, both at the packet's timestamp.
 */
#include "torvalin/src/vst3/CHandleMidi.h"

#include "platform/aax/AAX_IMIDINode.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/vst3/Vst3ParameterTransfer.h"

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "midi";
// The 32-bit float nearest 1/127: velocities are computed in float (127 gives 1.0),
// parameter values in double from the same factor.
constexpr float kSevenBitScale = 0.007874016f;
constexpr double kSevenBitValue = static_cast<double>(kSevenBitScale);

Vst::Event NewEvent(const AAX_CMidiPacket& packet, Vst::Event::EventTypes type) {
  Vst::Event event{};
  event.busIndex = 0;
  // The timestamp is the event's offset within the buffer.
  event.sampleOffset = static_cast<int32>(packet.mTimestamp);
  event.ppqPosition = 0.0;
  event.flags = packet.mIsImmediate ? Vst::Event::kIsLive : 0;
  event.type = static_cast<uint16>(type);
  return event;
}

void AddPoint(const AAX_CMidiPacket& packet, Vst::ParamID id, Vst::ParamValue value, Vst::IParameterChanges* changes,
              ParameterChangeTransfer* toController) {
  int32 index = 0;
  if (changes != nullptr) {
    // The queue for this identifier is found or created. If none comes back, the point is lost for
    // the processor but still reaches the controller transfer.
    if (Vst::IParamValueQueue* queue = changes->addParameterData(id, index)) {
      int32 point = 0;
      queue->addPoint(static_cast<int32>(packet.mTimestamp), value, point);
    }
  }
  if (toController != nullptr) toController->addChange(id, value, static_cast<int32>(packet.mTimestamp));
}

}  // namespace

void CHandleMidi::PushInputMidiEvents(AAX_IMIDINode* node, Vst::IEventList* events, Vst::IParameterChanges* changes,
                                      const Vst3MidiMapping& mapping, ParameterChangeTransfer* toController) {
  if (node == nullptr) return;
  // The stream and its size are fetched again on each pass, so a buffer that shrinks or disappears
  // ends the loop.
  for (std::uint32_t i = 0;; ++i) {
    const AAX_CMidiStream* stream = node->GetNodeBuffer();
    if (stream == nullptr || i >= stream->mBufferSize || stream->mBuffer == nullptr) return;
    PushPacket(stream->mBuffer[i], events, changes, mapping, toController);
  }
}

void CHandleMidi::PushPacket(const AAX_CMidiPacket& packet, Vst::IEventList* events, Vst::IParameterChanges* changes,
                             const Vst3MidiMapping& mapping, ParameterChangeTransfer* toController) {
  // The high nibble of the status gives the message type and the low nibble the channel (0 to 15).
  // The data bytes are masked to 7 bits, which keeps the table indices below in range.
  const int status = packet.mData[0] & 0xF0;
  const int channel = packet.mData[0] & 0x0F;
  const int d1 = packet.mData[1] & 0x7F;
  const int d2 = packet.mData[2] & 0x7F;
  switch (status) {
    case 0x80:
    case 0x90: {
      const bool on = status == 0x90;
      LogFromAudio(kCategory, kLogDebug,
                   on ? "CHandleMidi::PushInputMidiEvents kNoteOn - pitch:" : "CHandleMidi::PushInputMidiEvents kNoteOff - pitch:",
                   d1, " velocity:", d2);
      // Without an event list, notes are only logged.
      if (events == nullptr) return;
      Vst::Event event = NewEvent(packet, on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent);
      // For example, velocity 64 gives about 0.504.
      const float velocity = static_cast<float>(d2) * kSevenBitScale;
      if (on) {
        // The tuning and length are 0, and the note id is -1.
        event.noteOn = Vst::NoteOnEvent{static_cast<int16>(channel), static_cast<int16>(d1), 0.0f, velocity, 0, -1};
      } else {
        event.noteOff = Vst::NoteOffEvent{static_cast<int16>(channel), static_cast<int16>(d1), velocity, -1, 0.0f};
      }
      events->addEvent(event);
      return;
    }
    case 0xA0: {
      LogFromAudio(kCategory, kLogDebug, "CHandleMidi::PushInputMidiEvents kPolyPressure");
      if (events == nullptr) return;
      Vst::Event event = NewEvent(packet, Vst::Event::kPolyPressureEvent);
      event.polyPressure = Vst::PolyPressureEvent{static_cast<int16>(channel), static_cast<int16>(d1),
                                                  static_cast<float>(d2) * kSevenBitScale, -1};
      events->addEvent(event);
      return;
    }
    case 0xB0: {
      // Controllers need a mapping; without one they are dropped.
      if (!mapping.mapped) {
        LogFromAudio(kCategory, kLogError, "CHandleMidi::PushInputMidiEvents Input Controller Event - channel empty");
        return;
      }
      // The lookup uses channel and controller number, both bounded by the masks above.
      const Vst::ParamID id = mapping.controllers[channel][d1];
      if (id == Vst::kNoParamId) {
        LogFromAudio(kCategory, kLogWarning, "CHandleMidi::PushInputMidiEvents Param not define");
        return;
      }
      // For example, 127 gives 1.0 and 64 gives about 0.504.
      const Vst::ParamValue value = d2 * kSevenBitValue;
      LogFromAudio(kCategory, kLogDebug, "CHandleMidi::PushInputMidiEvents kController AddPoint id ", id, " - value ",
                   value, " timestamp ", packet.mTimestamp);
      AddPoint(packet, id, value, changes, toController);
      return;
    }
    case 0xC0: {
      LogFromAudio(kCategory, kLogDebug, "CHandleMidi::PushInputMidiEvents kProgramChangeStatus");
      const Vst::ParamID id = mapping.programChange[channel];
      const int32 steps = mapping.programSteps[channel];
      // A program number above the step count is ignored. For example, with 4 steps, program 2
      // gives 0.5.
      if (id == Vst::kNoParamId || steps <= 0 || d1 > steps) return;
      AddPoint(packet, id, static_cast<double>(d1) / steps, changes, toController);
      return;
    }
    case 0xD0:
    case 0xE0: {
      const bool bend = status == 0xE0;
      LogFromAudio(kCategory, kLogDebug,
                   bend ? "CHandleMidi::PushInputMidiEvents kPitchBendStatus" : "CHandleMidi::PushInputMidiEvents kAfterTouchStatus");
      if (!mapping.mapped) return;
      const Vst::ParamID id = mapping.controllers[channel][bend ? Vst3MidiMapping::kPitchBend : Vst3MidiMapping::kChannelPressure];
      if (id == Vst::kNoParamId) return;
      // Pitch bend joins the LSB d1 and the MSB d2 into 14 bits over 16383. The centre (d2 64, d1
      // 0) gives 8192/16383, about 0.50003. Channel pressure scales d1 as a 7-bit value.
      const Vst::ParamValue value = bend ? (d2 * 128 + d1) / 16383.0 : d1 * kSevenBitValue;
      AddPoint(packet, id, value, changes, toController);
      return;
    }
    default:
      return;  // system messages and stray data bytes
  }
}

}  // namespace torvalin::vst3
