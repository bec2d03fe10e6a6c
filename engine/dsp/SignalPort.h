#pragma once
// Records shared by every engine unit: the signal port through which a unit
// publishes a per-voice (or shared) signal, the gate record carried by gate
// ports, the voice states units receive, and the engine's fixed dimensions.

#include <cstdint>

namespace lumo::engine {

constexpr int kMaxVoices = 32;     // voice limit of the engine
constexpr int kBlockLength = 44;   // samples per engine block
constexpr int kHistoryLength = 9;  // past samples kept in front of each block at <= 44.1 kHz
constexpr int kOutputFifoLength = 2 * kBlockLength;

}  // namespace lumo::engine

// Voice states as units receive them in their message records.
constexpr int32_t VOICE_ACTIVE = 16;
constexpr int32_t VOICE_IDLE = 18;

// Kinds of signal port.
constexpr int32_t PORT_KIND_SIGNAL = 0;
constexpr int32_t PORT_KIND_SYNC = 1;
constexpr int32_t PORT_KIND_GATE = 2;

struct SignalPort {
  int32_t controlFlag = 0;     // 1: only the first sample of the block is meaningful
  int32_t sharedFlag = 0;      // 1: one port serves all voices
  float* samples = nullptr;    // current block; the history lies in front of it
  int32_t historyLength = 0;
  int32_t blockLength = 0;
  int32_t* events = nullptr;   // sync ports: tick phase per sample; gate ports: the GateRecord
  int32_t kind = PORT_KIND_SIGNAL;
  float frequency = 0.0f;      // sync ports only: current frequency of the voice
  float period = 0.0f;         // sync ports only: current period of the voice
};

// Events of a gate port: five 32-bit fields, in this order.
struct GateRecord {
  int32_t gate = 0;      // 1 while the voice's note is held
  int32_t trigger = 0;   // 1 in the block where a held or released voice restarts
  int32_t busy = 0;      // 1 when the voice was taken while still sounding
  int32_t reserved = 0;  // always 0
  int32_t released = 0;  // 1 after the voice was released
};
static_assert(sizeof(GateRecord) == 5 * sizeof(int32_t), "GateRecord is five i32");
