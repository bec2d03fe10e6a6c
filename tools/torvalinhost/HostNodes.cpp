/*
 * Implements the host objects an AAX effect calls back into while it processes. The transport
 * answers from its fixed tempo and sample rate and from a position the host sets before each
 * block; it reports 4/4 and playing. A MIDI node exposes a stream over its own copy of the input
 * packets and keeps what the effect posts. The controller holds posted data-in packets under a
 * lock until the host copies them into port memory. Each accessor returns AAX_ERROR_NULL_ARGUMENT
 * on a null pointer before writing anything.
 */
#include "tools/torvalinhost/HostNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumo::torvalinhost {

AAX_Result HostTransport::GetCurrentTempo(double* bpm) const {
  if (bpm == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *bpm = mTempo;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const {
  if (numerator == nullptr || denominator == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *numerator = 4;
  *denominator = 4;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* playing) const {
  if (playing == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *playing = true;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(std::int64_t* ticks) const {
  if (ticks == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // Samples become seconds, then quarters at tempo/60 per second. Example: sample 44100 at 44100
  // Hz and 120 bpm gives 2 quarters, which is then scaled by kAAX_TicksPerQuarter and rounded to
  // the nearest tick.
  const double quarters = double(mPosition) / mSampleRate * mTempo / 60.0;
  *ticks = static_cast<std::int64_t>(std::llround(quarters * kAAX_TicksPerQuarter));
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentNativeSampleLocation(std::int64_t* location) const {
  if (location == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *location = mPosition;
  return AAX_SUCCESS;
}

void HostMidiNode::setPackets(const std::vector<AAX_CMidiPacket>& packets) {
  // The packets are copied, so the caller's vector may go away; the stream's pointer is set again
  // after each copy because the assignment may move the storage, and the size counts packets, not
  // bytes.
  mPackets.assign(packets.begin(), packets.end());
  mStream.mBufferSize = static_cast<std::uint32_t>(mPackets.size());
  mStream.mBuffer = mPackets.data();
}

AAX_Result HostMidiNode::PostMIDIPacket(AAX_CMidiPacket* packet) {
  if (packet == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  mPosted.push_back(*packet);
  return AAX_SUCCESS;
}

AAX_Result HostController::GetSampleRate(float* rate) const {
  if (rate == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *rate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) {
  if (payload == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  std::lock_guard<std::mutex> guard(mLock);
  // A later packet for the same field replaces the earlier one, so only the latest reaches the
  // port.
  mPending[field].assign(bytes, bytes + size);
  return AAX_SUCCESS;
}

// Fields without a port are dropped and every pending packet is cleared. At most the port's size
// is copied; a shorter packet leaves the port's remaining bytes as they were.
void HostController::deliver(std::map<AAX_CFieldIndex, std::vector<std::uint8_t>>& ports) {
  std::lock_guard<std::mutex> guard(mLock);
  for (auto& [field, packet] : mPending) {
    auto port = ports.find(field);
    if (port == ports.end()) continue;
    std::memcpy(port->second.data(), packet.data(), std::min(packet.size(), port->second.size()));
  }
  mPending.clear();
}

}  // namespace lumo::torvalinhost
