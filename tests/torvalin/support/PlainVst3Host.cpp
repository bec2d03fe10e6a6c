/*
 * Hosts the first audio-effect class of a VST 3 bundle through the SDK interfaces, with no
 * controller. load takes the plug-in through the order those interfaces expect: create,
 * initialise, activate main buses, setupProcessing, prepare the process data, setActive,
 * setProcessing. The destructor undoes these steps in reverse. render needs a successful load
 * first, because it slices audio by the block size load stored.
 */
#include "tests/torvalin/support/PlainVst3Host.h"

#include <algorithm>
#include <cstring>

namespace torvalin_test {

using namespace Steinberg;

// Processing stops before deactivation, and terminate runs only if initialize succeeded, which
// mirrors load in reverse.
PlainVst3Host::~PlainVst3Host() {
  if (mActive) {
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
  }
  if (mInitialized) mComponent->terminate();
  // The interfaces are released before the module unloads, since releasing them runs code that
  // lives inside the module.
  mProcessor = nullptr;
  mComponent = nullptr;
  mModule.Unload();
}

bool PlainVst3Host::load(const std::string& bundle, double sampleRate, int blockSize, std::string& error) {
  if (!mModule.Load(bundle, error)) return false;
  IPluginFactory* factory = mModule.Factory();
  PClassInfo info{};
  bool found = false;
  // The loop stops at the first class whose category is the audio effect one; found stays false if
  // none matches.
  for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    found = factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0;
  Vst::IComponent* component = nullptr;
  if (!found || factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component)) != kResultOk) {
    error = "no audio class";
    return false;
  }
  // owned adopts the reference that createInstance returned instead of adding a second one.
  mComponent = owned(component);
  mProcessor = FUnknownPtr<Vst::IAudioProcessor>(mComponent);
  if (mProcessor == nullptr || mComponent->initialize(static_cast<Vst::IHostApplication*>(&mContext)) != kResultOk) {
    error = "the component did not initialise";
    return false;
  }
  mInitialized = true;
  std::uint64_t fed[2] = {0, 0};
  // fed keeps one bit per activated bus, indexed by direction (kInput is 0, kOutput 1); only main
  // buses are set, so aux buses stay inactive.
  for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
    for (int32 i = 0; i < mComponent->getBusCount(Vst::kAudio, direction); ++i) {
      Vst::BusInfo bus{};
      if (mComponent->getBusInfo(Vst::kAudio, direction, i, bus) != kResultOk || bus.busType != Vst::kMain) continue;
      mComponent->activateBus(Vst::kAudio, direction, i, true);
      fed[direction] |= std::uint64_t{1} << i;
    }
  }
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
  if (mProcessor->setupProcessing(setup) != kResultOk) {
    error = "setupProcessing refused";
    return false;
  }
  mData.prepare(mComponent.get(), fed[Vst::kInput], fed[Vst::kOutput], blockSize);
  mNoChanges.setMaxParameters(1);
  mOutputChanges.setMaxParameters(64);
  mComponent->setActive(true);
  mProcessor->setProcessing(true);
  mActive = true;
  mBlockSize = blockSize;
  return true;
}

PlainVst3Host::Channels PlainVst3Host::render(const Channels& input) {
  const std::size_t frames = input.empty() ? 0 : input[0].size();
  Channels in = input, out(2, std::vector<float>(frames, 0.0f));
  in.resize(2, std::vector<float>(frames, 0.0f));
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  // E.g. 1000 frames with block size 256 give slices at 0, 256, 512 and 768, the last one 232
  // frames long.
  for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(mBlockSize)) {
    const auto count = static_cast<int32>(std::min<std::size_t>(static_cast<std::size_t>(mBlockSize), frames - start));
    mData.assign(inputs, 2, outputs, 2, static_cast<int32>(start), count);
    Vst::ProcessData& data = mData.data();
    data.inputParameterChanges = &mNoChanges;
    // The queue is cleared for each slice, so after render it holds only the last slice's output
    // changes; mNoChanges is never filled, so every process call gets an empty input list.
    mOutputChanges.clearQueue();
    data.outputParameterChanges = &mOutputChanges;
    mProcessor->process(data);
  }
  return out;
}

}  // namespace torvalin_test
