#pragma once
// A plain VST 3 host of our own, the reference the wrapper is measured
// against: it loads a bundle, creates its audio class, initialises it with
// the SDK's host application, activates its main buses and renders stereo
// audio in blocks (no controller, no MIDI, no parameter changes), with the
// same hosting helpers the wrapper uses.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "torvalin/src/vst3/Vst3Module.h"
#include "torvalin/src/vst3/Vst3ParameterChanges.h"
#include "torvalin/src/vst3/Vst3ProcessData.h"

#include <string>
#include <vector>

namespace torvalin_test {

class PlainVst3Host {
public:
  using Channels = std::vector<std::vector<float>>;

  PlainVst3Host() = default;
  ~PlainVst3Host();
  PlainVst3Host(const PlainVst3Host&) = delete;
  PlainVst3Host& operator=(const PlainVst3Host&) = delete;

  bool load(const std::string& bundle, double sampleRate, int blockSize, std::string& error);
  // The input (two channels) through the plug-in, block by block; two channels out.
  Channels render(const Channels& input);

private:
  torvalin::vst3::Vst3Module mModule;
  // Ours for the host's life, whatever references a plug-in takes and keeps.
  Steinberg::Vst::HostApplication mContext;
  Steinberg::IPtr<Steinberg::Vst::IComponent> mComponent;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> mProcessor;
  torvalin::vst3::Vst3ProcessData mData;
  torvalin::vst3::ParameterChanges mNoChanges, mOutputChanges;
  bool mInitialized = false, mActive = false;
  int mBlockSize = 0;
};

}  // namespace torvalin_test
