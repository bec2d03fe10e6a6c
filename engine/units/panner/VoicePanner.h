#pragma once
// Stereo position of every voice, per sample, from up to six modulation
// sources ("Pan Mod"). Without a source a voice sits in the centre (0.5);
// the engine gives the left channel (1 - p) and the right channel p.

#include <cstdint>

#include "engine/dsp/SignalPort.h"

class CVoicePanner {
 public:
  static constexpr int kPositionsLength = lumo::engine::kBlockLength;  // the ramp spans one 44-sample block
  static constexpr int kSlots = 6;

  CVoicePanner();

  // Returns 0 when wired or already wired; 1 when refused (no port, bad voice, all slots taken).
  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  void disconnectInput(int kind, int voice, int sourceId);

  void setVoiceState(int voice, int32_t state) {
    if (!validVoice(voice)) return;
    states_[voice] = state;
    const uint32_t bit = uint32_t{1} << voice;
    active_ = state == VOICE_ACTIVE ? active_ | bit : active_ & ~bit;
  }
  // Every block: voices 0..count-1 active or idle as their bits in `active`
  // say (the others keep their states). Only the voices that changed are touched.
  void setActiveVoices(uint32_t active, int count) {
    const uint32_t inCount = count >= lumo::engine::kMaxVoices ? ~uint32_t{0}
                             : count > 0                       ? (uint32_t{1} << count) - 1
                                                               : 0;
    for (uint32_t changed = (active_ ^ active) & inCount; changed != 0; changed &= changed - 1) {
      const int v = __builtin_ctz(changed);
      setVoiceState(v, (active >> v & 1) != 0 ? VOICE_ACTIVE : VOICE_IDLE);
    }
  }
  int32_t voiceState(int voice) const;
  // Positions for samples 0..43 of the current block (voices outside 0..31 read voice 0).
  const float* positions(int voice) const;

  void render();

 private:
  struct Slot {
    const float* samples = nullptr;
    int32_t sourceId = 0;
  };
  struct Voice {
    float positions[kPositionsLength] = {};  // 0.5 by the constructor
    float previousOffset = 0.0f;
    Slot slots[kSlots];
    int wired = 0;  // slots with samples
    // Every position holds `steadyPosition` (as the constructor leaves them).
    bool steady = true;
    float steadyPosition = 0.5f;
  };

  static bool validVoice(int voice) { return voice >= 0 && voice < lumo::engine::kMaxVoices; }
  static float offsetOf(const Voice& voice);

  // Apart from the voices: the engine writes every state every block, and the
  // render passes over the idle ones without touching their positions.
  int32_t states_[lumo::engine::kMaxVoices] = {};  // VOICE_IDLE by the constructor
  uint32_t active_ = 0;                            // one bit per voice whose state is VOICE_ACTIVE
  Voice voices_[lumo::engine::kMaxVoices];
};
