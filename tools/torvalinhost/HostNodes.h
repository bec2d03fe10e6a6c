#pragma once
// The host's MIDI nodes, transport and controller for one effect instance.

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IMIDINode.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace lumo::torvalinhost {

// A steady transport: playing from sample 0 at a fixed tempo in 4/4.
class HostTransport final : public AAX_ITransport {
public:
  HostTransport(double sampleRate, double tempo) : mSampleRate(sampleRate), mTempo(tempo) {}
  void setPosition(std::int64_t sample) { mPosition = sample; }

  AAX_Result GetCurrentTempo(double* bpm) const override;
  AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const override;
  AAX_Result IsTransportPlaying(bool* playing) const override;
  AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const override;
  AAX_Result GetCurrentNativeSampleLocation(std::int64_t* location) const override;

private:
  double mSampleRate;
  double mTempo;
  std::int64_t mPosition = 0;
};

// One node: as an input it holds the current buffer's packets, as an output
// it collects what the effect posts, as a transport node it answers the transport.
class HostMidiNode final : public AAX_IMIDINode {
public:
  explicit HostMidiNode(AAX_ITransport* transport = nullptr) : mTransport(transport) { mPackets.reserve(1024); }

  void setPackets(const std::vector<AAX_CMidiPacket>& packets);
  void clear() { setPackets({}); }
  const std::vector<AAX_CMidiPacket>& posted() const { return mPosted; }
  void clearPosted() { mPosted.clear(); }

  AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
  AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;
  AAX_ITransport* GetTransport() override { return mTransport; }

private:
  AAX_ITransport* mTransport;
  std::vector<AAX_CMidiPacket> mPackets;
  AAX_CMidiStream mStream;
  std::vector<AAX_CMidiPacket> mPosted;
};

// The sample rate, and the latest packet posted to each data-in port, copied
// into the port's context memory before the next process call.
class HostController final : public AAX_IController {
public:
  explicit HostController(float sampleRate) : mSampleRate(sampleRate) {}

  AAX_Result GetSampleRate(float* rate) const override;
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) override;

  // Copies the pending packets into their ports' memory (field -> bytes).
  void deliver(std::map<AAX_CFieldIndex, std::vector<std::uint8_t>>& ports);

private:
  float mSampleRate;
  std::mutex mLock;
  std::map<AAX_CFieldIndex, std::vector<std::uint8_t>> mPending;
};

}  // namespace lumo::torvalinhost
