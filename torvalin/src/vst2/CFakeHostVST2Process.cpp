// The audio path of the hosted VST 2.4 plug-in (audio thread): time
// information, MIDI input packets, one processReplacing per buffer.

#include "torvalin/src/vst2/CFakeHostVST2.h"

#include "platform/aax/AAX_IMIDINode.h"
#include "torvalin/src/log/CLog.h"

#include <cmath>
#include <cstring>

namespace {

constexpr VstInt32 kTimeFlags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;  // 0x2600

// Clears the current context when the process call ends, however it ends.
struct ContextScope {
  // Refers to the host's own member, so the destructor clears the member itself and not a copy.
  Torvalin_AlgorithmContext*& slot;
  ContextScope(Torvalin_AlgorithmContext*& s, Torvalin_AlgorithmContext* context) : slot(s) { slot = context; }
  ~ContextScope() { slot = nullptr; }
};

}  // namespace

void CFakeHostVST2::Process(Torvalin_AlgorithmContext* context) {
  if (mEffect == nullptr || context == nullptr) return;
  // The context is published before the time update and the event dispatch, so plug-in callbacks
  // made during this call can reach it. The scope clears it on every return below, including the
  // early return for an empty buffer.
  ContextScope scope(mContext, context);
  LogFromAudio("process", kLogDebug, "VST2> Process Replacing...");
  // Time info and events reach the plug-in before the audio call, so they apply to this buffer.
  UpdateTimeInfo(context);
  PushInputEvents(context->mMidiInput);

  // A missing length counts as zero frames. A zero or negative length skips the audio, although
  // the events were already delivered.
  const VstInt32 frames = context->mBufferLength != nullptr ? *context->mBufferLength : 0;
  if (frames <= 0) return;
  // processReplacing is preferred; process is used only when it is absent.
  if (mEffect->processReplacing != nullptr) {
    mEffect->processReplacing(mEffect, context->mInputs, context->mOutputs, frames);
  } else if (mEffect->process != nullptr && context->mOutputs != nullptr) {
    // An accumulating plug-in adds to what the outputs hold: start from silence.
    for (VstInt32 c = 0; c < mEffect->numOutputs; ++c)
      if (float* out = context->mOutputs[c]) std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames));
    mEffect->process(mEffect, context->mInputs, context->mOutputs, frames);
  }
}

void CFakeHostVST2::UpdateTimeInfo(Torvalin_AlgorithmContext* context) {
  VstInt32 flags = kTimeFlags;
  const float rate = context->mSampleRate != nullptr ? *context->mSampleRate : 0.0f;
  // A rate change is applied as suspend, set rate, resume, so the plug-in receives the new rate
  // while suspended. For example, 48000 after 44100 triggers this once, and later buffers at 48000
  // do not. Rates that are non-finite, zero, negative or unchanged skip it.
  if (std::isfinite(rate) && rate > 0.0f && double(rate) != mTimeInfo.sampleRate) {
    mTimeInfo.sampleRate = rate;
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(effMainsChanged, 0, 1);
  }
  // Without a transport, the previous position, tempo and meter stay in mTimeInfo. The flags are
  // still rewritten below, which clears the playing bit.
  AAX_ITransport* transport = context->mTransport != nullptr ? context->mTransport->GetTransport() : nullptr;
  if (transport != nullptr) {
    std::int64_t location = 0, ticks = 0;
    double tempo = 0.0;
    std::int32_t numerator = 0, denominator = 0;
    bool playing = false;
    transport->GetCurrentNativeSampleLocation(&location);
    transport->GetCurrentTickPosition(&ticks);
    transport->GetCurrentTempo(&tempo);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->IsTransportPlaying(&playing);
    mTimeInfo.samplePos = static_cast<double>(location);
    // Ticks become quarter notes by dividing by kAAX_TicksPerQuarter, so two quarters' worth of
    // ticks gives ppqPos 2.0.
    mTimeInfo.ppqPos = static_cast<double>(ticks) * (1.0 / kAAX_TicksPerQuarter);
    mTimeInfo.tempo = tempo;
    mTimeInfo.timeSigNumerator = numerator;
    mTimeInfo.timeSigDenominator = denominator;
    if (playing) flags |= kVstTransportPlaying;
  }
  // The flags are rebuilt on every buffer, so the playing bit drops on the first buffer after the
  // transport stops.
  mTimeInfo.flags = flags;
}

void CFakeHostVST2::PushInputEvents(AAX_IMIDINode* node) {
  if (node == nullptr) return;
  AAX_CMidiStream* stream = node->GetNodeBuffer();
  if (stream == nullptr) return;
  // The count is read again after each packet.
  for (std::uint32_t i = 0; i < stream->mBufferSize; ++i) {
    LogFromAudio("midi", kLogError, "VST2 > Push Input Event... NdNode = ", stream->mBufferSize);
    const AAX_CMidiPacket& packet = stream->mBuffer[i];
    // The event and its one-element list are members reused for each packet. Each packet is
    // dispatched alone, with numEvents 1, before the next packet overwrites it.
    mMidiEvent = VstMidiEvent{};
    mMidiEvent.type = kVstMidiType;
    mMidiEvent.byteSize = sizeof(VstMidiEvent);
    // The packet's timestamp becomes the event's offset within the buffer.
    mMidiEvent.deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
    mMidiEvent.flags = packet.mIsImmediate ? kVstMidiEventIsRealtime : 0;
    // All four data bytes are copied, including bytes past the message's own length.
    for (int b = 0; b < 4; ++b) mMidiEvent.midiData[b] = static_cast<char>(packet.mData[b]);
    mMidiEvent.noteOffVelocity = static_cast<char>(packet.mData[2]);
    mEvents.numEvents = 1;
    mEvents.events[0] = reinterpret_cast<VstEvent*>(&mMidiEvent);
    Dispatch(effProcessEvents, 0, 0, &mEvents);
  }
}
