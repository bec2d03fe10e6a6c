/*
 * Builds and fills the ProcessData record handed to a VST 3 processor. prepare reads each audio
 * bus's channel count. It gives every bus an AudioBusBuffers record whose channel pointer array is
 * a consecutive slice of one flat pointer vector, and it sizes the silence and sink scratch
 * buffers. prepare allocates; assign does not. In each process call, assign only rewrites those
 * pointers and the silence flags. Fed channels point into the host's arrays at the block offset,
 * and all other channels point at scratch.
 */
#include "torvalin/src/vst3/Vst3ProcessData.h"

#include <algorithm>
#include <cstring>

namespace torvalin::vst3 {

using namespace Steinberg;

std::vector<Vst3ProcessData::Bus> Vst3ProcessData::ReadBuses(Vst::IComponent* component, Vst::BusDirection direction,
                                                             std::uint64_t fed) {
  std::vector<Bus> buses;
  // A negative bus count is treated as zero.
  const int32 count = std::max<int32>(0, component->getBusCount(Vst::kAudio, direction));
  for (int32 i = 0; i < count; ++i) {
    Vst::BusInfo info{};
    Bus bus;
    // A bus whose info cannot be read keeps zero channels but still gets a record, so the records
    // stay aligned with the component's bus indices.
    if (component->getBusInfo(Vst::kAudio, direction, i, info) == kResultOk) bus.channels = std::max<int32>(0, info.channelCount);
    // Only the first 64 buses can be marked fed; shifting past bit 63 would be undefined.
    bus.fed = i < 64 && (fed >> i & 1u) != 0;
    buses.push_back(bus);
  }
  return buses;
}

void Vst3ProcessData::prepare(Vst::IComponent* component, std::uint64_t inputFed, std::uint64_t outputFed,
                              int32 maxSamples) {
  unprepare();
  if (component == nullptr) return;
  // At least one sample, so the scratch buffers are never empty.
  mMaxSamples = std::max<int32>(1, maxSamples);
  mInputBuses = ReadBuses(component, Vst::kInput, inputFed);
  mOutputBuses = ReadBuses(component, Vst::kOutput, outputFed);
  auto channels = [](const std::vector<Bus>& buses) {
    std::size_t sum = 0;
    for (const Bus& bus : buses) sum += static_cast<std::size_t>(bus.channels);
    return sum;
  };
  mInputPointers.assign(channels(mInputBuses), nullptr);
  mOutputPointers.assign(channels(mOutputBuses), nullptr);
  mInputs.assign(mInputBuses.size(), Vst::AudioBusBuffers());
  mOutputs.assign(mOutputBuses.size(), Vst::AudioBusBuffers());
  mSilence.assign(static_cast<std::size_t>(mMaxSamples), 0.0f);
  mSink.assign(static_cast<std::size_t>(mMaxSamples), 0.0f);

  // Example: input buses of 2 and 1 channels give bus 0 pointer slots 0 and 1, and bus 1 slot 2.
  std::size_t first = 0;
  for (std::size_t i = 0; i < mInputBuses.size(); ++i) {
    mInputs[i].numChannels = mInputBuses[i].channels;
    mInputs[i].channelBuffers32 = mInputPointers.data() + first;
    first += static_cast<std::size_t>(mInputBuses[i].channels);
  }
  first = 0;
  for (std::size_t i = 0; i < mOutputBuses.size(); ++i) {
    mOutputs[i].numChannels = mOutputBuses[i].channels;
    mOutputs[i].channelBuffers32 = mOutputPointers.data() + first;
    first += static_cast<std::size_t>(mOutputBuses[i].channels);
  }
  mData.processMode = Vst::kRealtime;
  mData.symbolicSampleSize = Vst::kSample32;
  mData.numInputs = static_cast<int32>(mInputs.size());
  mData.numOutputs = static_cast<int32>(mOutputs.size());
  mData.inputs = mInputs.empty() ? nullptr : mInputs.data();
  mData.outputs = mOutputs.empty() ? nullptr : mOutputs.data();
}

void Vst3ProcessData::unprepare() {
  mInputBuses.clear();
  mOutputBuses.clear();
  mInputs.clear();
  mOutputs.clear();
  mInputPointers.clear();
  mOutputPointers.clear();
  mMaxSamples = 0;
  mData.numInputs = mData.numOutputs = 0;
  mData.inputs = mData.outputs = nullptr;
}

void Vst3ProcessData::assignDirection(const std::vector<Bus>& buses, std::vector<Vst::AudioBusBuffers>& records,
                                      std::vector<float*>& pointers, float* const* host, int hostChannels,
                                      float* scratch, bool input, int32 offset) {
  int k = 0;
  std::size_t slot = 0;
  for (std::size_t i = 0; i < buses.size(); ++i) {
    std::uint64_t silent = 0;
    for (int32 c = 0; c < buses[i].channels; ++c, ++slot) {
      float* channel = nullptr;
      // k is the next host channel. It advances only for fed buses, so fed buses take the host's
      // channels in order. A fed channel beyond the host's count, or with a null host pointer,
      // falls back to scratch.
      if (buses[i].fed && host != nullptr && k < hostChannels && host[k] != nullptr) channel = host[k] + offset;
      if (buses[i].fed) ++k;
      if (channel == nullptr) {
        channel = scratch;
        if (input) {
          mSilenceUsed = true;
          // Silence flags cover only the first 64 channels of a bus.
          if (c < 64) silent |= std::uint64_t{1} << c;
        }
      }
      pointers[slot] = channel;
    }
    // Output records never carry silence flags.
    records[i].silenceFlags = input ? silent : 0;
  }
}

void Vst3ProcessData::assign(float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
                             int32 offset, int32 count) {
  // The plug-in may have written into the silent buffer during the last call.
  if (mSilenceUsed) std::memset(mSilence.data(), 0, mSilence.size() * sizeof(float));
  // Reset so that this call records again whether the silent buffer was handed out.
  mSilenceUsed = false;
  assignDirection(mInputBuses, mInputs, mInputPointers, inputs, inputChannels, mSilence.data(), true, offset);
  assignDirection(mOutputBuses, mOutputs, mOutputPointers, outputs, outputChannels, mSink.data(), false, offset);
  // The plug-in is never told of more samples than the scratch buffers hold.
  mData.numSamples = std::min(count, mMaxSamples);
}

}  // namespace torvalin::vst3
