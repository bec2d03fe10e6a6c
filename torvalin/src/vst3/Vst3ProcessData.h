#pragma once
// The process data handed to a VST 3 processor: one buffer record for every
// audio bus of the component, as the format asks, whether the bus is active
// or not. Buses marked as fed take the host's channels in order (inputs from
// the host's inputs, outputs into the host's outputs); every other channel,
// and every channel beyond what the host supplies, reads silence or writes
// into a scratch buffer. So the plug-in never reads or writes past the host's
// channel arrays, whatever its bus layout.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstdint>
#include <vector>

namespace torvalin::vst3 {

class Vst3ProcessData {
public:
  // Main thread, while the processor does not process: reads the component's
  // audio buses; bit i of a mask marks bus i of that direction as fed from the
  // host. maxSamples is the most one process call will carry.
  void prepare(Steinberg::Vst::IComponent* component, std::uint64_t inputFed, std::uint64_t outputFed,
               Steinberg::int32 maxSamples);
  void unprepare();

  // Audio thread: the buses' channel pointers for the samples [offset, offset + count)
  // of the host's channels; count is at most maxSamples().
  void assign(float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
              Steinberg::int32 offset, Steinberg::int32 count);

  Steinberg::Vst::ProcessData& data() { return mData; }
  Steinberg::int32 maxSamples() const { return mMaxSamples; }

private:
  struct Bus {
    Steinberg::int32 channels = 0;
    bool fed = false;
  };
  static std::vector<Bus> ReadBuses(Steinberg::Vst::IComponent* component, Steinberg::Vst::BusDirection direction,
                                    std::uint64_t fed);
  void assignDirection(const std::vector<Bus>& buses, std::vector<Steinberg::Vst::AudioBusBuffers>& records,
                       std::vector<float*>& pointers, float* const* host, int hostChannels, float* scratch,
                       bool input, Steinberg::int32 offset);

  std::vector<Bus> mInputBuses, mOutputBuses;
  std::vector<Steinberg::Vst::AudioBusBuffers> mInputs, mOutputs;
  std::vector<float*> mInputPointers, mOutputPointers;
  std::vector<float> mSilence, mSink;
  bool mSilenceUsed = false;
  Steinberg::int32 mMaxSamples = 0;
  Steinberg::Vst::ProcessData mData;
};

}  // namespace torvalin::vst3
