#pragma once
// Per-voice performance state of the engine: what the voice plays, how it
// glides, its oscillator pitch factors, filter settings, stereo spread and
// the engine's own modulation inputs.

#include <cstdint>

#include "engine/dsp/EngineUnit.h"
#include "engine/dsp/SignalPort.h"

// One list of engine-owned modulation inputs (glide time, mix balance, wheel depth).
struct EngineInputList {
  static constexpr int kCapacity = 6;
  SignalPort* ports[kCapacity] = {};
  int32_t sources[kCapacity] = {-1, -1, -1, -1, -1, -1};
  int count = 0;

  // Sum of the first sample of every listed port.
  float sum() const {
    float total = 0.0f;
    for (int i = 0; i < kCapacity; ++i)
      if (ports[i] && ports[i]->samples) total += ports[i]->samples[0];
    return total;
  }
};

enum EngineInput { INPUT_GLIDE_TIME = 0, INPUT_MIX_BALANCE = 1, INPUT_WHEEL_DEPTH = 2, kEngineInputCount = 3 };

// The settings the units take (VoiceSettings: state, oscillator pitches and
// widths, sync flags, filter cutoff and emphasis, mix balance) come first.
struct EngineVoice : lumo::engine::VoiceSettings {
  int32_t note = -72;            // positive while held, negated once released
  float velocity = 0.0f;         // 0..1
  float targetFrequency = 440.0f;
  float glideNote = 60.0f;       // fractional note the pitch currently sits on
  float glideRate = 0.0f;        // notes per block
  float keyboardFollow = 1.0f;
  float frequency = 440.0f;      // keyboard frequency computed for this block

  float rangeFactor[3] = {1.0f, 1.0f, 1.0f};
  float fineFactor[3] = {1.0f, 1.0f, 1.0f};
  float pitchFactor[3] = {1.0f, 1.0f, 1.0f};  // range x fine x drift x tune

  float drift = 1.0f;            // frequency ratio near 1
  float spreadLeft = 0.5f;
  float spreadRight = 0.5f;

  float cutoff = 1000.0f;
  int32_t vco2Keyboard = 1;
  int32_t vco3Keyboard = 1;
  int32_t filterModulation = 0;
  int32_t oscModulation = 0;

  float pressureTarget = 0.0f;
  float pressure = 0.0f;

  EngineInputList inputs[kEngineInputCount];
  // Pitch-wheel routes made: VCO1 (and VCO2), VCO3, VCO2 by keyboard.
  bool bendToVco12 = false;
  bool bendToVco3 = false;
  bool bendToVco2 = false;

  float wheelDepth = 0.0f;       // wheel response applied to the filter and oscillators
  float position = 0.0f;         // place in the voice stack, -1..1
  float random[2] = {0.0f, 0.0f};
  GateRecord gate;
};

// Copy of a voice's state for tests and diagnostics.
struct VoiceSnapshot {
  int32_t state;
  int32_t note;
  float velocity;
  float targetFrequency;
  float glideNote;
  float frequency;
  float oscFrequency[3];
  float filterCutoff;
  float mixBalance;
  float wheelDepth;
  GateRecord gate;
};
