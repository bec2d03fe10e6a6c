#pragma once
// The instrument's one low-frequency oscillator. It is global and free
// running: one value per block for all voices, never restarted by notes or
// presets. Seven waves; a free rate in Hz or a rate locked to the host tempo;
// two modulation inputs per voice (rate and amount) whose values are averaged
// over the sounding voices.
//
// Every wave reads one cycle phase that is wrapped once per block, so no
// rate, however large, costs more than a few operations; rates, tempo, sync
// ratio and the averaged modulation are limited on both sides.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/dsp/ModulationInputs.h"
#include "engine/dsp/SignalPort.h"

// Settings record of the LFO, filled by the engine before init and setParam.
struct LfoMessage {
  int32_t wave = 64;  // CLfo::Wave
  float rate = 0.1f;  // Hz, when not synchronised
  int32_t blockLength = lumo::engine::kBlockLength;
  int32_t historyLength = lumo::engine::kHistoryLength;
  int32_t voiceState = VOICE_IDLE;
  int32_t voiceCount = lumo::engine::kMaxVoices;
  int32_t voice = 0;
  int32_t syncOn = 0;
  float tempo = 120.0f;  // beats per minute
  float syncRatio = 1.0f;  // >= 0: cycles per beat; < 0: beats per cycle
  int32_t sineCount = 0;  // entries of one period in sineTable (one guard entry follows)
  const float* sineTable = nullptr;  // null: the LFO builds its own
};

class CLfo {
 public:
  enum Wave : int32_t {
    kWaveSine = 64,
    kWaveSquare = 65,      // 0 for the first half of the cycle, 1 for the second
    kWaveSawUp = 66,       // rises from -1 to +1
    kWaveSawDown = 67,     // falls from +1 to -1
    kWaveTriangle = 68,    // falls from +1 to -1, rises back
    kWaveNoise = 69,       // a new random value in (0, 1) every block
    kWaveSampleHold = 70,  // a random value in (0, 1) taken once per cycle
  };

  // setParam ids.
  static constexpr int kMsgSettings = 1;
  static constexpr int kMsgVoiceState = 4;
  static constexpr int kMsgVoiceCount = 5;
  // init mode that takes block, history and voice count from the setup.
  static constexpr int kSetupFromMessage = 5;

  // Input kinds of connectInput / disconnectInput.
  static constexpr int kInputRate = 80;
  static constexpr int kInputAmount = 81;
  static constexpr int kSlots = 6;

  static constexpr int kSineSize = 8192;
  // The rate before modulation, free or synchronised, stays within these.
  static constexpr float kMinRateHz = 0.001f;
  static constexpr float kMaxRateHz = 1000.0f;
  static constexpr float kMinTempo = 1.0f;
  static constexpr float kMaxTempo = 1000.0f;
  static constexpr float kMaxSyncRatio = 64.0f;
  // Averaged rate and amount modulation stays within -1..1: the rate moves
  // by at most 256 times either way, the amount between 0.001 and 1000.
  static constexpr float kMaxModulation = 1.0f;

  CLfo() = default;
  ~CLfo() { freeBuffers(); }
  CLfo(const CLfo&) = delete;
  CLfo& operator=(const CLfo&) = delete;

  // Allocates the output buffer (and a sine table when the setup gives none).
  // Returns 0, or 1 after freeing when an allocation fails or the setup's
  // dimensions are unusable.
  [[nodiscard]] int init(const LfoMessage& setup, int mode, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const LfoMessage& message, int id);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  int32_t heldVoiceState(int voice) const {
    return active_[std::clamp(voice, 0, lumo::engine::kMaxVoices - 1)] ? VOICE_ACTIVE : VOICE_IDLE;
  }


  // Returns 0 when wired; 1 when refused (unknown kind, bad voice, no port, six slots taken).
  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  void disconnectInput(int kind, int voice, int sourceId);

  // One port serves every voice; each call counts a user. The LFO runs only
  // while it has users.
  SignalPort* getOutputPort();
  void releaseOutputPort();

  void render();
  void freeBuffers();
  // Phase, random sequence, held value and amount as a new LFO has them
  // (EngineUnit::startNewSound).
  void startNewSound();

  // Read-only views for the engine and tests.
  bool inUse() const { return inUse_; }
  float value() const { return output_.samples != nullptr ? output_.samples[0] : 0.0f; }
  double rateHz() const { return rate_; }  // the rate of the last block, after modulation
  double phase() const { return phase_; }  // cycle phase 0..1
  float amount() const { return amount_; }
  // Sounding voices, at most the voice count.
  int activeVoices() const { return activeCount_ < voiceCount_ ? activeCount_ : voiceCount_; }
  int32_t wave() const { return wave_; }

 private:
  using Inputs = lumo::engine::ModulationInputs<kSlots>;

  double baseRate() const;
  float averageOf(const Inputs (&inputs)[lumo::engine::kMaxVoices]) const;
  float waveValue(bool newCycle);
  void setDefaults();

  float fs_ = 44100.0f;
  int blockLength_ = lumo::engine::kBlockLength;
  int historyLength_ = lumo::engine::kHistoryLength;
  int voiceCount_ = lumo::engine::kMaxVoices;

  // Settings.
  int32_t wave_ = kWaveSine;
  float freeRate_ = 0.1f;
  int32_t syncOn_ = 0;
  float tempo_ = 120.0f;
  float syncRatio_ = 1.0f;

  // Running state.
  double phase_ = 0.0;
  double rate_ = 0.1;
  lumo::engine::LogisticSequence random_;
  float held_ = 0.0f;
  bool holding_ = false;
  float amount_ = 1.0f;
  float amountCoefficient_ = 0.0f;

  // Voices.
  bool active_[lumo::engine::kMaxVoices] = {};
  int activeCount_ = 0;  // voices flagged active
  Inputs rateInputs_[lumo::engine::kMaxVoices];
  Inputs amountInputs_[lumo::engine::kMaxVoices];

  // Output.
  lumo::engine::EngineArray<float> buffer_;  // history + block
  SignalPort output_;
  int users_ = 0;
  bool inUse_ = false;
  bool needsClear_ = false;

  lumo::engine::EngineArray<float> ownSine_;
  const float* sine_ = nullptr;
};
