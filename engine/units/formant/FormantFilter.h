#pragma once
// The vocal filter of the master bus. Five vowel points (A, E, I, O, U), each
// with five formant frequencies, lie in a unit square; a listening cursor in
// the same square blends their formants by a steep distance kernel, and the
// blend tunes a bank of five band-pass filters over the stereo bus. The
// cursor is moved by the user, by per-voice modulation (X and Y inputs), and
// can circle the centre of the square on its own.
//
// Threads: the setters may come from any thread (the plug-in calls them from
// the host's parameter and audio threads); they store single atomics that
// render() takes at the start of its block. The editor reads the points and
// the radius from its own thread. Inputs are wired and rendering happens on
// the render thread.

#include <atomic>
#include <cstdint>

#include "engine/dsp/ModulationInputs.h"
#include "engine/dsp/SignalPort.h"
#include "engine/units/formant/FormantBank.h"
#include "engine/units/formant/FormantPoint.h"

class CFormantFilter {
 public:
  static constexpr int kVowels = 5;
  static constexpr int kCursor = 5;  // point index of the cursor (and every index above)
  static constexpr int kInputX = 1;
  static constexpr int kInputY = 2;
  static constexpr int kSlots = 6;  // inputs of each kind per voice
  static constexpr float kRotationPerRate = 0.02f;  // radians per block per unit of rate

  CFormantFilter();

  void setSampleRate(float sampleRate);

  // ---- Settings (any thread) ----
  void setOn(int32_t on);
  bool isOn() const { return on_.load(std::memory_order_relaxed) != 0; }
  // Index 0-4 moves a vowel, kCursor or more the cursor; coordinates held to 0..1.
  void setPoint(int index, float x, float y);
  void setPointX(int index, float x);
  void setPointY(int index, float y);
  void setWet(float value);       // 0..1
  void setResonance(float value);  // 0..1
  void setLfoRate(float value);    // the cursor turns by value x 0.02 radians per block
  void setLfoOn(float value);      // on above 0.5

  // ---- The editor's reads (any thread) ----
  // A vowel (0-4) or the cursor (5 and above); true once after each change.
  bool getPoint(int index, float& x, float& y);
  // The radius of the cursor's circle around the centre.
  float getRadius() const { return radius_.load(std::memory_order_relaxed); }

  // ---- Modulation inputs (render thread) ----
  // kind kInputX or kInputY. 0 when wired, 1 when refused (no port, no such
  // kind or voice, or the voice's slots of that kind are full).
  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  void disconnectInput(int kind, int voice, int sourceId);

  // ---- Rendering (render thread) ----
  // In place on one block of the bus. The modulation of the
  // cursor averages the inputs of the voices below `voiceCount` over the
  // `soundingVoices` voices summed into the bus.
  void render(float* left, float* right, int count, int voiceCount, int soundingVoices);
  // The settings sent so far taken, the bands tuned to the cursor and at
  // their targets, their histories empty (EngineUnit::startNewSound; render
  // thread).
  void startNewSound();

  // Inspection.
  const CFormantBank& bank() const { return bank_; }
  float weight(int vowel) const { return smoothedWeights_[vowel]; }
  void modulatedCursor(float& x, float& y) const {
    x = modulatedX_;
    y = modulatedY_;
  }

 private:
  static constexpr float kNotSet = -1.0f;
  using Inputs = lumo::engine::ModulationInputs<kSlots>;
  CFormantPoint& point(int index) { return index < kVowels ? vowels_[index < 0 ? 0 : index] : cursor_; }
  void cursorMoved();
  static float distanceFromCentre(float x, float y);
  void takeSettings();
  Inputs* inputsOf(int kind);
  void rotateCursor();
  void tuneBands(float mx, float my);

  // Settings handed to the render thread.
  std::atomic<int32_t> on_{0};
  std::atomic<float> wet_{0.5f};
  std::atomic<float> resonance_{kNotSet};  // until set, the bank keeps its own width
  std::atomic<float> lfoRate_{0.0f};
  std::atomic<bool> lfoOn_{false};
  // An explicit cursor move waiting for the render thread, and where to.
  std::atomic<bool> cursorRequested_{false};
  std::atomic<float> requestedX_{0.5f};
  std::atomic<float> requestedY_{0.5f};
  std::atomic<float> radius_{0.0f};

  CFormantPoint vowels_[kVowels];
  CFormantPoint cursor_;
  CFormantBank bank_;

  // Render thread only.
  float sampleRate_ = 44100.0f;
  float appliedLfoRate_ = 0.0f;
  float cosine_ = 1.0f, sine_ = 0.0f;
  float rawWeights_[kVowels] = {};
  float smoothedWeights_[kVowels] = {};
  float modulatedX_ = 0.5f, modulatedY_ = 0.5f;
  Inputs inputsX_[lumo::engine::kMaxVoices];
  Inputs inputsY_[lumo::engine::kMaxVoices];
};
