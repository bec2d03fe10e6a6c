// One host buffer through the hosted VST 3 processor (audio thread; no
// controller call, no allocation).

#include "torvalin/src/vst3/CFakeHostVST3.h"

#include "platform/aax/AAX_IMIDINode.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/vst3/CHandleMidi.h"

#include <cstring>

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

// Tick positions become quarter notes by this factor, so 1920000 ticks give 2.0.
constexpr double kTicksToQuarters = 1.0 / 960000.0;

// Ends the loader's processing mark however the call ends.
struct ProcessingScope {
  CVST3Loader& loader;
  // This runs only after enterProcessing succeeded, because the scope is built after that check.
  ~ProcessingScope() { loader.leaveProcessing(); }
};

// Clears each of the kTorvalinOutputChannels outputs that has a buffer.
void SilenceOutputs(Torvalin_AlgorithmContext& context, std::int32_t length) {
  if (context.mOutputs == nullptr || length <= 0) return;
  for (int c = 0; c < kTorvalinOutputChannels; ++c)
    if (context.mOutputs[c] != nullptr) std::memset(context.mOutputs[c], 0, static_cast<std::size_t>(length) * sizeof(float));
}

}  // namespace

void CFakeHostVST3::UpdateProcessContext(Torvalin_AlgorithmContext& context) {
  Vst::ProcessContext& process = mVst3Loader->processContext();
  // The state is rebuilt on every buffer, so kPlaying is set only on buffers where the transport
  // reports playing.
  process.state = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid |
                  Vst::ProcessContext::kTimeSigValid;
  if (context.mSampleRate != nullptr) process.sampleRate = *context.mSampleRate;
  AAX_ITransport* transport = context.mTransport != nullptr ? context.mTransport->GetTransport() : nullptr;
  // Without a transport, tempo, meter and both positions keep their previous values.
  if (transport == nullptr) return;
  double tempo = 0.0;
  // Each value is taken only when its query succeeds; otherwise the previous one stays.
  if (transport->GetCurrentTempo(&tempo) == AAX_SUCCESS) process.tempo = tempo;
  std::int32_t numerator = 0, denominator = 0;
  if (transport->GetCurrentMeter(&numerator, &denominator) == AAX_SUCCESS) {
    process.timeSigNumerator = numerator;
    process.timeSigDenominator = denominator;
  }
  std::int64_t ticks = 0;
  if (transport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS) process.projectTimeMusic = ticks * kTicksToQuarters;
  std::int64_t location = 0;
  if (transport->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS) process.projectTimeSamples = location;
  bool playing = false;
  if (transport->IsTransportPlaying(&playing) == AAX_SUCCESS && playing) process.state |= Vst::ProcessContext::kPlaying;
}

void CFakeHostVST3::Process(Torvalin_AlgorithmContext* context) {
  if (mVst3Loader == nullptr || context == nullptr) return;
  // A missing length counts as zero samples.
  const std::int32_t length = context->mBufferLength != nullptr ? *context->mBufferLength : 0;
  CVST3Loader& loader = *mVst3Loader;
  if (!loader.enterProcessing()) {
    // The plug-in is being reconfigured on another thread.
    SilenceOutputs(*context, length);
    return;
  }
  ProcessingScope scope{loader};
  LogFromAudio("process", kLogDebug, "VST3> Process ", length, " samples");
  UpdateProcessContext(*context);
  // MIDI is pushed after beginBuffer and before process, so its events and parameter points reach
  // this process call.
  loader.beginBuffer();
  CHandleMidi::PushInputMidiEvents(context->mMidiInput, loader.inputEvents(), loader.inputChanges(),
                                   loader.midiMapping(), &loader.toControllerFromAudio());
  // Fixed channel counts are passed here, whatever buses the plug-in declares.
  loader.process(context->mInputs, kTorvalinInputChannels, context->mOutputs, kTorvalinOutputChannels, length);
}

}  // namespace torvalin::vst3
