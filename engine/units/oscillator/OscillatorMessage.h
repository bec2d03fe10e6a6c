#pragma once
// The parameter record shared by the three oscillator banks, the message ids
// of COscillatorBank::setParam and the port and input kinds of the bank.

#include <cstdint>

#include "engine/dsp/SignalPort.h"

struct OscillatorMessage {
  int32_t voiceCount = 32;      // init: maximum voices; kMsgVoiceCount: voices in use
  int32_t voice = 0;            // voice of kMsgVoice, kMsgWaveforms and kMsgWheelDepth
  float frequency = 0.0f;       // kMsgVoice: the voice's base frequency in Hz
  float pulseWidth = 0.0f;      // kMsgVoice: the voice's pulse width 0..0.99
  int32_t voiceState = VOICE_IDLE;
  int32_t waveFlags[4] = {0, 0, 0, 0};  // saw, pulse, triangle, triangle-saw
  int32_t syncMode = 0;         // 0 free, 1 synchronised to the sync input
  int32_t reserved = 0;         // not read by the bank
  float driftStep = 0.000002f;  // kMsgDrift
  float driftAmount = 0.0f;     // kMsgDrift
  float wheelDepth = 0.0f;      // kMsgWheelDepth
  float bendRange = 0.0f;       // kMsgBendRange: bend range in octaves
  int32_t lowFrequency = 0;     // kMsgVoice (VCO3 only): the lowest range
  int32_t singleOscillator = 0; // kMsgSingleOscillator
  int32_t vco3Mode = 0;         // init: VCO3 pulse levels; kMsgWaveforms: inverted saw
  int32_t sineCount = 0;        // init: the engine's sine table (count + 1 guard point)
  const float* sineTable = nullptr;
  const float* semitoneTable = nullptr;  // init: engine/dsp/SemitoneTable.h; null: the bank builds its own
  int32_t semitoneCount = 0;
};

namespace lumo::engine::osc {

// setParam ids.
constexpr int32_t kMsgVoice = 3;
constexpr int32_t kMsgDrift = 6;
constexpr int32_t kMsgWaveforms = 10;
constexpr int32_t kMsgVoiceCount = 11;
constexpr int32_t kMsgBendRange = 13;
constexpr int32_t kMsgWheelDepth = 14;
constexpr int32_t kMsgSingleOscillator = 15;
constexpr int32_t kMsgFreeRunOn = 16;
constexpr int32_t kMsgFreeRunOff = 17;

// Output ports of getOutputPort / releaseOutputPort.
constexpr int32_t kAudioPort = 6;
constexpr int32_t kSyncPort = 7;

// Input kinds of connectInput / disconnectInput.
constexpr int32_t kSyncInput = 7;
constexpr int32_t kModMixInput = 9;
constexpr int32_t kBendInput = 10;
constexpr int32_t kFmInput = 11;
constexpr int32_t kPwmInput = 12;

// The event value of a synchronisation port sample that carries no tick phase.
constexpr int32_t kNoTick = -300000;

}  // namespace lumo::engine::osc
