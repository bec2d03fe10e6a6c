#pragma once
// MIDI nodes and the transport, as the host hands them to an algorithm in its
// context: an input node holds the current buffer's packets, an output node
// takes the packets the algorithm posts, a transport node reports tempo,
// meter and position. The host implements both interfaces.

#include "platform/aax/AAX.h"

class AAX_ITransport {
public:
  virtual AAX_Result GetCurrentTempo(double* outBeatsPerMinute) const = 0;
  virtual AAX_Result GetCurrentMeter(std::int32_t* outNumerator, std::int32_t* outDenominator) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* outIsPlaying) const = 0;
  // 960000 ticks per quarter note.
  virtual AAX_Result GetCurrentTickPosition(std::int64_t* outTicks) const = 0;
  virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* outSampleLocation) const = 0;

protected:
  ~AAX_ITransport() = default;
};

constexpr double kAAX_TicksPerQuarter = 960000.0;

class AAX_IMIDINode {
public:
  // The packets for the current buffer (input nodes); never null.
  virtual AAX_CMidiStream* GetNodeBuffer() = 0;
  // Sends one packet (output nodes).
  virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* inPacket) = 0;
  // The transport (transport nodes); null on other nodes.
  virtual AAX_ITransport* GetTransport() = 0;

protected:
  ~AAX_IMIDINode() = default;
};
