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

  // Inline: the engine hands every voice's state over every block.
  void setVoiceState(int voice, int32_t state) {
    if (validVoice(voice)) states_[voice] = state;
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
  };

  static bool validVoice(int voice) { return voice >= 0 && voice < lumo::engine::kMaxVoices; }
  static float offsetOf(const Voice& voice);

  // Apart from the voices: the engine writes every state every block, and the
  // render passes over the idle ones without touching their positions.
  int32_t states_[lumo::engine::kMaxVoices] = {};  // VOICE_IDLE by the constructor
  Voice voices_[lumo::engine::kMaxVoices];
};
