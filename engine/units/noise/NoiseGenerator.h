#pragma once
// White or pink noise, one stream per engine offered to every voice: the port
// of voice v reads the shared stream delayed by v samples, so noise costs one
// generator per block rather than one per voice.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/dsp/SignalPort.h"

struct NoiseMessage {
  int32_t voiceCount = 0;
  int32_t blockLength = 0;
  int32_t historyLength = 0;
  int32_t voice = 0;
  int32_t voiceState = 0;
  int32_t colour = 0;  // 3 white, any other value pink
};

class CNoiseGenerator {
 public:
  // setParam / init ids.
  static constexpr int kMsgSetup = 36;
  static constexpr int kMsgVoiceState = 38;
  static constexpr int kMsgColour = 39;
  static constexpr int32_t kColourWhite = 3;
  static constexpr int32_t kColourPink = 5;  // as any other value but white

  CNoiseGenerator() = default;
  ~CNoiseGenerator() { freeBuffers(); }
  CNoiseGenerator(const CNoiseGenerator&) = delete;
  CNoiseGenerator& operator=(const CNoiseGenerator&) = delete;

  // Allocates the shared stream for the setup's dimensions (kMsgSetup) or its
  // own. Returns 0, or 1 after freeing when the dimensions are unusable or the
  // allocation fails.
  [[nodiscard]] int init(const NoiseMessage& setup, int id, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const NoiseMessage& message, int id);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  int32_t heldVoiceState(int voice) const { return voiceState_[std::clamp(voice, 0, std::max(voiceCount_, 1) - 1)]; }

  void render();
  // The stream silent and the sequence, the pink filter and the DC blocker
  // as a new generator has them (EngineUnit::startNewSound).
  void startNewSound();
  void freeBuffers();

  SignalPort* getOutputPort(int voice);
  void releaseOutputPort(int voice);

  bool inUse() const { return inUse_; }
  int32_t colour() const { return colour_; }

 private:
  float nextSample();

  int voiceCount_ = 0;
  int blockLength_ = 0;
  int historyLength_ = 0;
  float sampleRate_ = 0.0f;
  float inverseSampleRate_ = 0.0f;
  lumo::engine::EngineArray<float> stream_;  // H + 32 + N floats
  int streamLength_ = 0;
  SignalPort ports_[lumo::engine::kMaxVoices];
  int32_t voiceState_[lumo::engine::kMaxVoices] = {};
  int32_t colour_ = kColourWhite;
  bool inUse_ = false;
  bool needsClear_ = false;
  int portUsers_ = 0;
  int activeUsers_ = 0;
  lumo::engine::LogisticSequence sequence_;
  double pink_[7] = {};
  double dc_ = 0.0;
};
