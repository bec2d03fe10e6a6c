#pragma once
// Everything one voice of an oscillator bank keeps between samples: its rings
// (generated ahead of the read position), phase and period in ticks, the
// pending event, the widths, the waveform gains, the triangle integrator and
// its connected inputs and own output ports.

#include <cstdint>

#include "engine/dsp/SignalPort.h"

namespace lumo::engine::osc {

constexpr int kRingSize = 256;  // R: holds the block being read plus two blocks ahead
constexpr int kRingMask = kRingSize - 1;
// The triangle reads its slope history at most twice the step delay (8) back,
// after an edge has rewound up to the delay + 1 samples: 32 entries hold that.
constexpr int kHistorySize = 32;
constexpr int kHistoryMask = kHistorySize - 1;
constexpr int kInputSlots = 6;

enum class PendingEvent : uint8_t { None, Natural, Sync };
enum Waveform : int { kPulse = 0, kSaw = 1, kTriangle = 2, kWaveformCount = 3 };

struct OscillatorVoice {
  // Rings of kRingSize entries, the histories of kHistorySize (owned by the bank).
  float* saw = nullptr;        // A: accumulated ramp plus saw steps
  float* pulse = nullptr;      // B: accumulated pulse level plus steps
  float* centred = nullptr;    // C: zero-mean pulse feeding the triangle
  float* triangle = nullptr;   // Dt: finished triangle
  int32_t* ticks = nullptr;    // E: tick phase per sample (synchronisation events); until the
                               // sync port is first taken, a ring all such voices share
  float* periodHistory = nullptr;
  float* widthHistory = nullptr;
  int32_t* tickHistory = nullptr;
  int32_t* highTickHistory = nullptr;
  int writePosition = 0;
  int historyPosition = 0;
  // Saw ring entries cleared behind the reader but not zeroed yet (zero in
  // effect): sawZeroCount entries from sawZeroFrom, zeroed when the
  // generator is about to reach them.
  int sawZeroFrom = 0;
  int sawZeroCount = 0;
  uint32_t renderedBlock = 0;  // the bank's block count when the voice last rendered

  // Pitch.
  float baseFrequency = 1.0f;  // fb, from kMsgVoice (drift scales it per generated block)
  float frequency = 1.0f;      // f, with pitch modulation
  float period = 1.0f;         // T = 1/f in seconds

  // Phase in ticks of 1/OS sample.
  double ramp = 0.0;           // r: falls from 0.5 to -0.5 over one period
  int32_t tick = 0;            // t: ticks since the last rising edge
  int32_t periodTicks = 0;     // P
  double inversePeriod = 0.0;  // 1/P
  double increment = 0.0;      // OS/P: ramp fall per sample
  int32_t highTicks = 0;       // Hi: ticks the pulse stays high
  double thetaLow = 0.0;       // ramp threshold of the rising edge
  double thetaHigh = 0.0;      // ramp threshold of the falling edge
  float thresholdWidth = 0.0f;        // the width and oversampling the thresholds
  int32_t thresholdOversampling = 0;  // were computed with (0: not yet)
  bool high = false;           // s
  float level = -0.5f;         // pulse level
  float centredLevel = -0.5f;  // zero-mean pulse level

  // Pulse width.
  float widthIn = 0.1f;        // requested width from kMsgVoice
  float widthSmoothed = 0.1f;  // W
  float width = 0.1f;          // w: applied at rising edges and restarts

  // Events.
  PendingEvent pending = PendingEvent::None;
  int32_t eventCounter = 0;
  double syncRamp = 0.0;
  int32_t syncTicks = 0;             // the master's tick phase where the pending sync was seen
  bool syncOverrun = false;          // the master restarted again while the sync was pending
  bool deferredSync = false;         // a master restart claimed behind a natural edge
  int deferredSyncPosition = 0;      // write index where it was seen
  int32_t deferredSyncTicks = 0;     // the master's tick phase there
  int32_t deferredSyncAge = 0;
  bool widthChanged = false;
  bool frequencyChanged = false;
  bool restartRequested = true;
  bool started = false;
  int marker = -1;             // write index of the last fired event, or -1
  bool jitterAlternate = false;

  int32_t syncRequested = 0;
  int32_t syncApplied = 0;
  int32_t state = VOICE_IDLE;
  float wheelDepth = 0.0f;     // semitones per unit of the modulation-mix input

  // Waveforms.
  float gain[kWaveformCount] = {0.0f, 0.0f, 0.0f};
  float gainTarget[kWaveformCount] = {0.0f, 0.0f, 0.0f};
  bool triangleSaw = false;
  bool invertedSaw = false;
  bool enabled[kWaveformCount] = {false, false, false};
  bool anyWave = false, needSaw = false, needPulse = false, needTriangle = false;
  bool sawWasOn = false;
  bool pulseWasOn = false;
  // The flags above hold for the gains and targets as they are, and every
  // gain is at its target: until a message or the triangle's rings change
  // them, the flags stay.
  bool wavesSettled = false;

  // Triangle integrator.
  double integrator = 0.0;
  double triangleScale = 1.0;
  double trianglePreviousScale = 1.0;
  float triangleWidth = 0.5f;
  float trianglePeriod = 1.0f;
  float dcState = 0.0f;
  int32_t triangleCountdown = 0;
  bool keepSlopeHistory = false;  // the next sample keeps the period and width it had

  // Inputs.
  const SignalPort* modMixInput = nullptr;
  const SignalPort* bendInput = nullptr;
  const SignalPort* fmInput[kInputSlots] = {};
  const SignalPort* pwmInput[kInputSlots] = {};
  int32_t fmSource[kInputSlots] = {-1, -1, -1, -1, -1, -1};
  int32_t pwmSource[kInputSlots] = {-1, -1, -1, -1, -1, -1};
  // Bit s set while fmInput[s] (pwmInput[s]) is connected: a block reads
  // only the slots in use, without looking at the others.
  uint8_t fmSlotsInUse = 0;
  uint8_t pwmSlotsInUse = 0;
  SignalPort* syncInput = nullptr;  // the master's events: a slave marks the ones it used
  float previousPitchBase = 0.0f;

  // Outputs.
  SignalPort audioPort;
  SignalPort syncPort;
  int32_t audioUsers = 0;
  int32_t syncUsers = 0;

  // The ramp counted from its anchor: r = rampAnchor - rampSteps x increment.
  // The anchor is the value after the last jump, rewind, restart or change of
  // the increment. Each sample's value stands on its own instead of being
  // summed from the one before: a stretch of samples has no serial chain, and
  // no rounding error piles up over a long period.
  double rampAnchor = 0.0;
  // Whole numbers, counted in double (exact far past any period): no
  // conversion per sample.
  double rampSteps = 0.0;
};

// The ramp set to a value, which becomes its anchor.
inline void setRamp(OscillatorVoice& v, double value) {
  v.ramp = value;
  v.rampAnchor = value;
  v.rampSteps = 0.0;
}

// The ramp `steps` samples past its anchor. Rounding is monotonic, so the
// values fall (or stay) as the steps grow, as the summed ramp did.
inline double rampAfter(const OscillatorVoice& v, double steps) {
  return v.rampAnchor - steps * v.increment;
}

}  // namespace lumo::engine::osc
