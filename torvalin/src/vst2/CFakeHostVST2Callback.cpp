// What the hosted VST 2.4 plug-in asks of its host.

#include "torvalin/src/vst2/CFakeHostVST2.h"

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vst2/VstStrings.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/ProductConstants.h"
#include "torvalin/src/vst2/Vst2Texts.h"

#include <cstdio>

namespace {
// Reported for audioMasterVersion, naming a VST 2.4 host.
constexpr VstIntPtr kHostVersion = 2400;
}

// Entry point for every plug-in request. The version, idle and vendor answers need no host object,
// so they work even inside the entry point, before the effect's user field is set. Anything else
// is forwarded to the linked host.
VstIntPtr CFakeHostVST2::staticHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt) {
  switch (opcode) {
    case audioMasterVersion: return kHostVersion;
    case audioMasterIdle: return 1;
    case audioMasterGetVendorString:
      if (ptr == nullptr) return 0;
      // The vendor text is copied with kVstMaxVendorStrLen as the size of the plug-in's buffer.
      lumo::vst::copyToBuffer(static_cast<char*>(ptr), kVstMaxVendorStrLen, Corvane::kHostVendorString);
      return 1;
    default: break;
  }
  // Linked in Init; before that (inside the entry point, or for a refused
  // plug-in) only the three answers above exist.
  if (effect == nullptr || effect->user == nullptr) return 0;
  return static_cast<CFakeHostVST2*>(effect->user)->HostCallback(opcode, index, value, ptr, opt);
}

VstIntPtr CFakeHostVST2::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate: {
      char id[32];
      // The owner's parameters are addressed by decimal index text: index 3 becomes "3", and opt
      // carries the normalized value.
      std::snprintf(id, sizeof id, "%d", static_cast<int>(index));
      LogFromAudio("fakehost", kLogDebug, "Plugin asked us to automate parameter ", index, " ", opt);
      if (mOwner != nullptr) mOwner->SetParameterNormalizedValue(id, static_cast<double>(opt));
      return 0;
    }
    case audioMasterGetTime:
      // The plug-in receives the address of mTimeInfo itself, which is refreshed before each
      // processed buffer.
      return reinterpret_cast<VstIntPtr>(&mTimeInfo);
    case audioMasterProcessEvents:
      PostOutputEvents(static_cast<const VstEvents*>(ptr));
      return 0;
    case audioMasterSizeWindow:
      LogFromAudio("fakehost", kLogInfo, "VST2 - staticHostCallback - audioMasterSizeWindow ", '\n',
                   "[LOG] ## index = ", index, '\n', "[LOG] ## value = ", static_cast<long long>(value));
      // index is the width and value the height. A non-positive dimension, or no open view, leaves
      // the size alone, yet 1 is still answered.
      if (mViewContainer != nullptr && index > 0 && value > 0) {
        AAX_Point size;
        size.vert = static_cast<float>(value);
        size.horz = static_cast<float>(index);
        mViewContainer->SetViewSize(size);
      }
      return 1;
    case audioMasterGetSampleRate:
      LogFromAudio("fakehost", kLogWarning, "VST2 - audioMasterGetSampleRate ");
      // The rate comes from the time information, truncated to a whole number: 44100.0 answers
      // 44100.
      return static_cast<VstIntPtr>(mTimeInfo.sampleRate);
    default:
      LogFromAudio("fakehost", kLogDebug, "VST2 - staticHostCallback - .. opcode = ", opcode);
      return 0;
  }
}

// MIDI from the plug-in goes to the output node of the buffer being
// processed: one packet per MIDI event, as long as its status says.
void CFakeHostVST2::PostOutputEvents(const VstEvents* events) {
  // mContext is set only during Process, so output sent at any other time is dropped.
  if (mContext == nullptr || mContext->mMidiOutput == nullptr || events == nullptr || events->numEvents < 1) return;
  const VstEvent* const* slots = eventSlots(*events);
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    AAX_CMidiPacket packet;
    const VstEvent* event = slots[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const auto status = static_cast<unsigned char>(midi->midiData[0]);
    const std::uint32_t length = MidiMessageLength(status);
    // The status byte decides the length. An unknown status (length 0), or one longer than the
    // packet's data, is skipped.
    if (length == 0 || length > sizeof packet.mData) continue;
    // Negative offsets are clamped to the buffer's first sample.
    packet.mTimestamp = static_cast<std::uint32_t>(midi->deltaFrames < 0 ? 0 : midi->deltaFrames);
    packet.mLength = length;
    for (std::uint32_t b = 0; b < length; ++b) packet.mData[b] = static_cast<unsigned char>(midi->midiData[b]);
    packet.mIsImmediate = false;
    mContext->mMidiOutput->PostMIDIPacket(&packet);
  }
}
