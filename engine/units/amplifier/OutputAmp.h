#pragma once
// Voltage-controlled amplifier at the end of every voice: removes the DC of
// the filter output, multiplies it by the amplifier envelope, the amplitude
// modulation and the volume, optionally soft-clips it, and publishes the voice
// output (port 2) and a low-passed copy of it (port 3, the "Vca Out" source).

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/SoftClipper.h"
#include "engine/dsp/PlainPaths.h"

// Parameter record of the amplifier, filled by the engine.
struct AmpMessage {
  int32_t voiceCount = 0;
  int32_t blockLength = 0;
  int32_t historyLength = 0;
  int32_t voice = 0;
  int32_t voiceState = 0;
  float volume = 0.0f;
  float paramA = 0.0f;   // stored by kMsgParamA, not used by the sound
  float paramB = 0.0f;   // stored by kMsgParamB, not used by the sound
  float paramB2 = 0.0f;  // stored by kMsgParamB, not used by the sound
  int32_t softClip = 0;
};

class COutputAmp {
 public:
  // init / setParam ids.
  static constexpr int kMsgSetup = 100;  // init: geometry from the record; setParam: voice count
  static constexpr int kMsgVoiceState = 101;
  static constexpr int kMsgVolume = 102;
  static constexpr int kMsgParamB = 103;
  static constexpr int kMsgParamA = 104;
  static constexpr int kMsgSoftClip = 105;

  // Input and output kinds.
  static constexpr int kInputAudio = 1;
  static constexpr int kInputModulation = 4;
  static constexpr int kInputEnvelope = 5;
  static constexpr int kOutputVoice = 2;
  static constexpr int kOutputLowPass = 3;

  static constexpr int kModulationSlots = 6;

  COutputAmp() = default;
  ~COutputAmp() { freeBuffers(); }
  COutputAmp(const COutputAmp&) = delete;
  COutputAmp& operator=(const COutputAmp&) = delete;

  [[nodiscard]] int init(const AmpMessage& setup, int id, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const AmpMessage& message, int id);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  // Bit v: voice v takes its next block at its modulation factor, with
  // nothing to glide from (a new sound began and it has not rendered since).
  uint32_t voicesStartingAfresh() const { return startingVoices_; }
  int32_t heldVoiceState(int voice) const {
    const int v = std::clamp(voice, 0, lumo::engine::kMaxVoices - 1);
    const int32_t state = voices_[v].state;
    return ((active_ >> v & 1) != 0) == (state == VOICE_ACTIVE) ? state : -1;
  }

  void render();
  void freeBuffers();
  // The output gain at the volume, and each voice's first block of the
  // sound at its amplitude-modulation factor rather than gliding to it from
  // the factor the sound before left (EngineUnit::startNewSound).
  void startNewSound() {
    gain_ = volumeTarget_;
    startingVoices_ = ~uint32_t{0};
  }
  // All notes off: every voice's outputs and filter states at rest. The
  // voice's own output is read back as an input of the block after.
  void clear();

  void connectAudioInput(int kind, SignalPort* port, int voice);
  void disconnectAudioInput(int kind, int voice);
  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  void disconnectInput(int kind, int voice, int sourceId);
  SignalPort* getOutputPort(int kind, int voice);
  void releaseOutputPort(int kind, int voice);
  // The same port without counting a user: for the engine, which counts its
  // stereo-sum use once at init and reads the ports every block.
  SignalPort* outputPort(int kind, int voice);
  const SignalPort* outputPort(int kind, int voice) const;

  // Read-only views for the engine and for tests.
  bool inUse() const { return inUse_; }
  int voiceCount() const { return voiceCount_; }
  float gain() const { return gain_; }
  float volumeTarget() const { return volumeTarget_; }
  bool softClip() const { return softClip_ != 0; }
  // The clipper's histories are the amplifier's own, allocated by init,
  // unless lendClipperHistories() came before init: then an engine attaches
  // kClipperHistoryFloats zeroed floats while soft clip is on (until then
  // the clipper shapes without the oversampling filters).
  static constexpr std::size_t kClipperHistoryFloats = CSoftClipper::kHistoryFloats;
  void lendClipperHistories() { clipperHistoriesLent_ = true; }
  void attachClipperHistories(float* memory) { clipper_.attachHistories(memory); }
  void detachClipperHistories() { clipper_.detachHistories(); }
  bool hasClipperHistories() const { return clipper_.hasHistories(); }

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // Off: the modulation smoother steps every sample even once settled (the
  // reference the settled shortcut is checked against).
  void allowSettledShortcut(bool allowed) { settledShortcut_ = allowed; }
  // Off: every voice is rendered alone (the reference the voices rendered
  // side by side are checked against).
  void allowVoiceLanes(bool allowed) { voiceLanes_ = allowed; }
  // Off: the SSE2 pass of four voices even where AVX2 is there.
  void allowWideKernel(bool allowed) { wideKernel_ = allowed; }
  // Off: four voices whose envelopes hold one value through the block still
  // make their gains sample by sample (the reference of the gains made once).
  void allowSteadyEnvelopes(bool allowed) { steadyEnvelopes_ = allowed; }

  struct VoiceInputs {
    SignalPort* audio = nullptr;
    SignalPort* envelope = nullptr;
    SignalPort* modulation[kModulationSlots] = {};
    int32_t modulationSource[kModulationSlots] = {-1, -1, -1, -1, -1, -1};
    int modulationWired = 0;  // slots with a port
  };
  struct VoiceState {
    int32_t state = VOICE_IDLE;
    double dc = 0.0;          // d, DC blocker state
    double modulation = 0.0;  // m, smoothed amplitude-modulation factor
    double lastOutput = 0.0;  // previous port-2 sample
    double lastLowPass = 0.0; // previous port-3 sample
  };

  float* buffer(int port, int voice) const {
    return buffers_.get() + (static_cast<size_t>(voice) * 2 + static_cast<size_t>(port)) * static_cast<size_t>(blockLength_ + historyLength_);
  }
  void zeroVoice(int voice);
  void silenceVoice(int voice);
  static constexpr int kLanes = 4;  // voices rendered side by side
  // A lane's gain is its curve, or, once the modulation smoother has
  // settled, the envelope times one factor for the block (curve nullptr).
  struct Lane {
    int voice;
    const float* in;
    const float* curve;
    const float* envelope;
    double factor;
    float* out;
  };
  float modulationTarget(int voice) const;
  // Sets the lane's gain; the curve is built only while the smoother moves.
  void prepareGain(Lane& lane, float* curve);
  void renderVoices(const int* group, int count);
  template <int Lanes>
  void blockDc(const Lane* lanes, double g);
  void renderLowPass(VoiceState& s, const float* out, float* low) const;
  void updateUse();

  float sampleRate_ = 44100.0f;
  int blockLength_ = 0;
  int historyLength_ = 0;
  int voiceCount_ = 0;
  // Bit v: voice v has not rendered since a new sound began.
  uint32_t startingVoices_ = 0;
  float gain_ = 1.0f;          // g, follows the volume target per block
  float volumeTarget_ = 1.0f;  // V
  float modulationCoefficient_ = 0.0f;  // c_s, per sample
  float gainCoefficient_ = 0.0f;        // c_b, per block
  // DC blocker pole and low-pass constant, set for 44100 Hz by init and kept
  // at other rates.
  double dcCoefficient_ = 0.0;
  double lowPassConstant_ = 0.0;
  int32_t softClip_ = 0;
  bool clipperHistoriesLent_ = false;
  float paramA_ = 0.0f, paramB_ = 0.0f, paramB2_ = 0.0f;
  bool inUse_ = false;
  bool needsClear_ = false;
  bool settledShortcut_ = true;
  bool voiceLanes_ = true;
  bool wideKernel_ = true;
  bool steadyEnvelopes_ = true;
  int wiredInputs_ = 0;
  int outputUsers_ = 0;
  int lowPassUsers_[lumo::engine::kMaxVoices] = {};  // the low-passed copy is computed only while read

  lumo::engine::EngineArray<float> buffers_;    // per voice: port 2, port 3
  lumo::engine::EngineArray<float> gainCurve_;  // H + N floats per lane
  CSoftClipper clipper_;
  VoiceState voices_[lumo::engine::kMaxVoices];
  // One bit per voice: active (its state), and a DC state that may not be
  // zero (rendered since last found or made zero).
  uint32_t active_ = 0;
  uint32_t mayHoldDc_ = 0;
  VoiceInputs inputs_[lumo::engine::kMaxVoices];
  SignalPort ports_[2][lumo::engine::kMaxVoices];  // [0] port 2, [1] port 3
};
