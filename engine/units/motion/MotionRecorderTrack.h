#pragma once
// One track of the motion recorder. Armed, it records the moves of one
// parameter into a curve of 384 points while a key is held (a full curve
// takes 16000 blocks, about 16 s at 44.1 kHz); otherwise it plays the curve
// back per voice, from each voice's key press, between a start and a stop
// marker, looped or not, at a speed ratio and optionally quantised, as a
// modulation source with one value per block. The curve belongs to the
// program record; the track reads and writes it in place.
//
// Every curve index the track computes stays within 0..383, whatever the
// markers or the read position (markers are held to -1..1).

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"
#include "engine/units/motion/IAutomationRecorderEvent.h"

class CMotionRecorderTrack {
 public:
  static constexpr int kCurvePoints = 384;
  static constexpr int kHistoryEntries = 10;
  static constexpr int kPortHistory = 12;
  static constexpr double kPointsPerBlock = 0.024;
  static constexpr float kFixedTempo = 120.0f;

  enum RecordState : int32_t { kRecordOff = 0, kRecordArmed = 1, kRecording = 2 };

  CMotionRecorderTrack(int trackNumber, IAutomationRecorderEvent* listener);
  ~CMotionRecorderTrack() { freeBuffers(); }
  CMotionRecorderTrack(const CMotionRecorderTrack&) = delete;
  CMotionRecorderTrack& operator=(const CMotionRecorderTrack&) = delete;

  // Allocates the 32 output ports' buffers. 0, or 1 when the memory is not there.
  [[nodiscard]] int init(int blockLength);
  void freeBuffers();
  void setSampleRate(float fs);

  // ---- Settings ----
  void setCurve(float* points) { curve_ = points; }
  void setAmount(float amount) { amount_ = amount; }
  void setStartMarker(float marker) { startMarker_ = markerOf(marker); }
  void setStopMarker(float marker) { stopMarker_ = markerOf(marker); }
  void setLoop(float value) { loop_ = value > 0.5f; }
  void setQuantize(int steps) { quantizeSteps_ = steps > 0 ? steps : 0; }
  // Speed ratio 2^(2x - 1) for a setting x of 0..1 (0.5 plays at the recorded speed).
  void setSpeed(float setting);
  // Above 0.5 the track waits for the next key press to record; otherwise it plays.
  void setRecordArm(float value);
  // A parameter moved: the first one moved after the recording started is
  // the one recorded, and its latest value is written at each new point.
  void offerParameterChange(int parameter, float value);

  // ---- Voices ----
  void setVoice(int voice, int32_t state);
  int32_t voiceState(int voice) const { return voiceState_[clampVoice(voice)]; }
  void connectGate(int voice, SignalPort* port);
  void disconnectGate(int voice);
  // Each take counts a use; the track plays back only while it is used.
  SignalPort* getOutputPort(int voice);
  void releaseOutputPort();

  // ---- Blocks ----
  void render();
  // With the recorder off: every active voice's output is 0. Called every
  // block, it nearly always finds every voice silenced already.
  void silenceActiveVoices() {
    if ((activeVoices_ & ~silencedVoices_) != 0) silencePendingVoices();
  }
  void clearPlayHistory();
  // All notes off: every voice's output 0, history included, and its play
  // position at rest. An output left as it was would go on modulating
  // whatever the next sound routes the track to, when that sound records
  // or no longer plays the voice back.
  void clearVoices();

  // ---- Display and inspection (other threads read these without locking) ----
  int32_t recordState() const { return recordState_.load(std::memory_order_relaxed); }
  int quantizeSteps() const { return quantizeSteps_; }
  // 32 rows of 10 play positions (curve points), newest first.
  const float* playHistory() const { return history_; }
  // Render thread: counts that move on whenever the play history may have
  // changed and whenever the track wrote into its curve, so that a reader
  // that keeps copies copies only then.
  uint32_t playHistoryChanges() const { return historyChanges_; }
  uint32_t curveWrites() const { return curveWrites_; }
  bool hasDisplayUpdate() const { return displayUpdate_.load(std::memory_order_relaxed); }
  bool connected() const { return users_ > 0; }
  float startMarker() const { return startMarker_; }
  float stopMarker() const { return stopMarker_; }
  double readPosition(int voice) const { return readPosition_[clampVoice(voice)]; }
  float output(int voice) const;
  int recordedParameter() const { return recordedParameter_; }

 private:
  static float markerOf(float marker);
  static int clampVoice(int voice) { return voice < 0 ? 0 : voice >= lumo::engine::kMaxVoices ? lumo::engine::kMaxVoices - 1 : voice; }
  static int pointOf(double position);
  double startPosition() const;
  double stopPosition() const;
  void renderRecording();
  void renderPlayback();
  void startRecording();
  void endRecording();
  void writeOutput(int voice, float value);

  const int track_;
  IAutomationRecorderEvent* const listener_;
  float* curve_ = nullptr;
  int blockLength_ = lumo::engine::kBlockLength;

  // Settings.
  float amount_ = 1.0f;
  float read_ = 1.0f;  // playback runs while above 0.5; nothing changes it
  double speed_ = 1.0;
  bool loop_ = true;
  float startMarker_ = -1.0f;
  float stopMarker_ = 1.0f;
  int quantizeSteps_ = 0;
  int displayInterval_ = 200;

  // Recording.
  std::atomic<int32_t> recordState_{kRecordOff};
  bool recording_ = false;
  int recordedParameter_ = -1;
  float lastValue_ = 0.0f;
  int64_t recordBlocks_ = 0;
  int lastWritten_ = 0;

  // Voices.
  int32_t voiceState_[lumo::engine::kMaxVoices] = {};  // VOICE_IDLE from the constructor on
  // One bit per voice: active; and output holding the zeros written by
  // silenceActiveVoices and nothing since (silencing it again writes nothing).
  uint32_t activeVoices_ = 0;
  uint32_t silencedVoices_ = 0;
  void silencePendingVoices();
  static_assert(lumo::engine::kMaxVoices <= 32, "a bit per voice");
  double readPosition_[lumo::engine::kMaxVoices] = {};
  const SignalPort* gate_[lumo::engine::kMaxVoices] = {};
  int32_t previousGate_[lumo::engine::kMaxVoices] = {};
  int blockCounter_[lumo::engine::kMaxVoices] = {};
  float history_[lumo::engine::kMaxVoices * kHistoryEntries] = {};
  uint32_t historyChanges_ = 0;
  uint32_t curveWrites_ = 0;
  std::atomic<bool> displayUpdate_{false};

  // Outputs: one port per voice, a block with its history.
  lumo::engine::EngineArray<float> buffer_;
  SignalPort outputs_[lumo::engine::kMaxVoices];
  int users_ = 0;
};
