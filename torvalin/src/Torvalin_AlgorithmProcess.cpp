#include "torvalin/src/Torvalin_AlgorithmProcess.h"

#include "torvalin/src/Torvalin_AlgorithmContext.h"
#include "torvalin/src/Torvalin_Parameters.h"
#include "torvalin/src/log/CLog.h"

#include <cstring>
#include <exception>

namespace {

void Fill(float** channels, int first, int last, std::size_t bytes) {
  if (channels == nullptr) return;
  for (int c = first; c < last; ++c)
    if (channels[c] != nullptr) std::memset(channels[c], 0, bytes);
}

// Every output channel of the description: the main pair and all 16 aux stems.
void Silence(Torvalin_AlgorithmContext& context, std::size_t bytes) {
  Fill(context.mOutputs, 0, kTorvalinOutputChannels, bytes);
}

void Bypass(Torvalin_AlgorithmContext& context, std::size_t bytes) {
  if (context.mOutputs == nullptr) return;
  for (int c = 0; c < kTorvalinInputChannels; ++c) {
    float* out = context.mOutputs[c];
    const float* in = context.mInputs != nullptr ? context.mInputs[c] : nullptr;
    if (out == nullptr) continue;
    if (in != nullptr)
      std::memmove(out, in, bytes);
    else
      std::memset(out, 0, bytes);
  }
  // The aux stems have no input to carry: they are silent while bypassed.
  Fill(context.mOutputs, kTorvalinInputChannels, kTorvalinOutputChannels, bytes);
}

// Ends the processing mark of an instance however its call ends.
struct ProcessingScope {
  Torvalin_Parameters& parameters;
  ~ProcessingScope() { parameters.EndProcessing(); }
};

void ProcessInstance(Torvalin_AlgorithmContext& context) {
  const std::int32_t length = context.mBufferLength != nullptr ? *context.mBufferLength : 0;
  const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) * sizeof(float) : 0;
  if (context.mMasterBypass != nullptr && *context.mMasterBypass != 0) {
    Bypass(context, bytes);
    return;
  }
  if (context.mPrivateData == nullptr) return;
  Torvalin_Parameters* parameters = nullptr;
  std::memcpy(&parameters, context.mPrivateData, sizeof parameters);
  if (parameters == nullptr || !parameters->BeginProcessing()) {
    Silence(context, bytes);
    return;
  }
  ProcessingScope scope{*parameters};
  if (IFakeHost* host = parameters->Host()) host->Process(&context);
}

}  // namespace

void Torvalin_AlgorithmProcessFunction(void* const* first, const void* end) {
  // The rest of the call's instances are left alone after an exception; the
  // next call starts afresh.
  try {
    for (void* const* instance = first; instance != end; ++instance)
      if (*instance != nullptr) ProcessInstance(*static_cast<Torvalin_AlgorithmContext*>(*instance));
  } catch (const std::exception& error) {
    LogFromAudio("process", kLogError, "Exception in Process - ", error.what());
  } catch (...) {
    LogFromAudio("process", kLogError, "Exception in Process - ", "unknown exception");
  }
}
