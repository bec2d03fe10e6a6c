#pragma once
// Per-voice mixer in front of the ladder filter: eight input channels per
// voice, each with a smoothed level, optional amplitude modulation and an
// optional soft clipper. Consecutive channels sum into groups: a channel with
// its continuation flag set adds into the group begun by the nearest channel
// before it whose flag is clear. The engine wires VCO1, VCO2, VCO3, noise and
// the external input into channels 0-4 (the main mix, read from channel 0)
// and VCO3 and noise into channels 5-6 (the modulation mix, read from 5).

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/SoftClipper.h"
#include "engine/dsp/PlainPaths.h"

struct MixerMessage {
  int32_t voiceCount = lumo::engine::kMaxVoices;
  int32_t blockLength = lumo::engine::kBlockLength;
  int32_t historyLength = lumo::engine::kHistoryLength;
  int32_t voice = 0;
  int32_t channel = 0;
  int32_t voiceState = VOICE_IDLE;
  float level = 0.0f;
  int32_t unusedInt = 0;
  int32_t continues = 0;
  int32_t softClip = 0;
};

class CSourceMixer {
 public:
  static constexpr int kChannels = 8;
  static constexpr int kAmSlots = 6;
  static constexpr int kMainMixChannel = 0;
  static constexpr int kExternalInputChannel = 4;
  static constexpr int kModulationMixChannel = 5;

  // setParam / init ids.
  static constexpr int kMsgVoiceCount = 116;
  static constexpr int kMsgVoiceState = 118;
  static constexpr int kMsgLevel = 119;
  static constexpr int kMsgContinues = 121;
  static constexpr int kMsgSoftClip = 128;
  static constexpr int kMsgFreeRunningOn = 129;
  static constexpr int kMsgFreeRunningOff = 130;

  CSourceMixer();
  CSourceMixer(const CSourceMixer&) = delete;
  CSourceMixer& operator=(const CSourceMixer&) = delete;

  // Allocates the 8 x 32 output buffers and the clippers' state. Returns 0,
  // or 1 after freeing when an allocation fails or the dimensions are unusable.
  [[nodiscard]] int init(const MixerMessage& setup, int id, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const MixerMessage& message, int id);
  // The level (kMsgLevel) of the message's channel for voices 0 to
  // voices - 1, as setParam gives it to each in turn.
  void setLevelForVoices(const MixerMessage& message, int voices);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  // The level a channel's lane of a voice glides to.
  float targetLevel(int voice, int channel) const {
    return channels_[std::clamp(channel, 0, kChannels - 1)].lanes[std::clamp(voice, 0, lumo::engine::kMaxVoices - 1)].targetLevel;
  }
  int32_t heldVoiceState(int voice) const { return channels_[0].lanes[std::clamp(voice, 0, lumo::engine::kMaxVoices - 1)].state; }


  void connectInput(int channel, SignalPort* port, int voice);
  void disconnectInput(int channel, int voice);
  // Returns 0 when wired, 1 when all six slots are taken or there is no port.
  int connectAmInput(int channel, SignalPort* port, int voice, int sourceId);
  void disconnectAmInput(int channel, int voice, int sourceId);

  SignalPort* getOutputPort(int channel, int voice);
  void releaseOutputPort(int channel);

  // The external input went above +0.9 since the last call; the call clears it.
  bool takeExternalInputOverload() { return overload_.exchange(false, std::memory_order_relaxed); }

  void render();
  void freeBuffers();
  // Every lane's level at its target (EngineUnit::startNewSound).
  void startNewSound();
  // The lanes of the voices of `voices` (bit v: voice v) at their target
  // levels (EngineUnit::settleVoices).
  void settleVoices(uint32_t voices);

  // The clippers' histories are the mixer's own, allocated by init, unless
  // lendClipperHistories() came before init: then an engine attaches
  // kClipperHistoryFloats zeroed floats while a channel clips (until then a
  // clipping channel shapes without the oversampling filters).
  static constexpr std::size_t kClipperHistoryFloats = kChannels * CSoftClipper::kHistoryFloats;
  void lendClipperHistories() { clipperHistoriesLent_ = true; }
  void attachClipperHistories(float* memory);
  void detachClipperHistories();
  bool hasClipperHistories() const { return channels_[0].clipper.hasHistories(); }
  // Any channel's soft clip is on.
  bool clips() const;

  int voiceCount() const { return voiceCount_; }
  int blockLength() const { return blockLength_; }
  int historyLength() const { return historyLength_; }
  bool freeRunning() const { return freeRunning_; }
  float currentLevel(int channel, int voice) const;

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // An idle lane already cleared, its level at its target, is left alone
  // until a message touches it (the same samples and levels as walking it
  // every block); false walks every lane every block (for the tests that
  // compare the two).
  void allowSettledSkips(bool allowed) { settledSkips_ = allowed; }
  // Off: a lane that continues a group is added into the group's sum after
  // its gain, not on the way (the reference of the sums on the way).
  void allowSumsOnTheWay(bool allowed) { sumsOnTheWay_ = allowed; }

  struct AmSlot {
    SignalPort* port = nullptr;
    int32_t sourceId = -1;
  };
  // One channel of one voice: what every block reads, in as few cache lines
  // as may be (its modulation slots, read only while wired, lie apart in
  // Channel::am).
  struct Lane {
    SignalPort* input = nullptr;
    float* buffer = nullptr;  // history + block
    int32_t state = VOICE_IDLE;
    float targetLevel = 0.0f;
    float level = 0.0f;
    int amWired = 0;  // slots of Channel::am with a port
    // Idle and already checked: nothing writes an idle lane, so its buffer
    // is not read again (at 32 voices those reads miss the cache).
    bool idleChecked = false;
    // Not a group's first channel, and its history and block hold +0 only:
    // a block of silence would shift and fill the same zeros.
    bool silent = false;
    SignalPort output;
  };
  struct Channel {
    int32_t continues = 0;
    int32_t softClip = 0;
    int users = 0;
    bool needsClear = false;
    // Bit v: voice v's lane is idle, checked and at its target level, so the
    // idle walk would change nothing.
    uint32_t settled = 0;
    // Bit v: voice v's lane is active, continues a group and is silent with
    // no input or a zero level: a visit would change nothing until a message
    // touches the lane.
    uint32_t quiet = 0;
    CSoftClipper clipper;
    Lane lanes[lumo::engine::kMaxVoices];
    AmSlot am[lumo::engine::kMaxVoices][kAmSlots];  // each lane's amplitude-modulation slots
  };

  static int clampChannel(int channel);
  // A level message's target, and a lane of the channel taking it.
  static float levelTarget(const MixerMessage& message);
  static void takeLevel(Channel& channel, int voice, float target);
  static int clampVoice(int voice);
  int groupStart(int channel) const;
  bool groupInUse(int channel) const;
  static float amplitudeFactor(const Channel& channel, int voice);
  void clearChannel(int channel);
  void clearLane(Lane& lane) const;
  void shiftHistory(Lane& lane) const;
  // Level step of one lane into its own output block, and into `sum` too
  // unless nullptr; returns true when the external-input limit saw a sample
  // above +0.9.
  bool applyGain(Lane& lane, float factor, bool externalInput, float* sum = nullptr) const;
  // The given lanes (bit v: voice v) of a channel in use.
  void renderChannel(int channel, uint32_t lanes);
  // A lane whose block is its input times its level, settled at its target:
  // per-sample input of another unit, no clipping, no modulation, not the
  // external input.
  bool gainsOnly(const Channel& channel, int c, const Lane& lane) const;
  // The groups whose every lane of a voice gains only (or is quiet) render
  // voice by voice in one pass over the group; returns, per channel, the
  // lanes done so.
  void renderPlainGroups(uint32_t voices, uint32_t (&done)[kChannels]);
  // groupStarts_ and groupsInUse_ from the channels' users and continuation flags.
  void refreshGroups();

  float fs_ = 44100.0f;
  float levelCoeff_ = 0.0f;
  int voiceCount_ = 1;
  int blockLength_ = lumo::engine::kBlockLength;
  int historyLength_ = lumo::engine::kHistoryLength;
  bool freeRunning_ = false;
  bool clipperHistoriesLent_ = false;
  bool settledSkips_ = true;
  bool sumsOnTheWay_ = true;
  std::atomic<bool> overload_{false};

  // Bit c: channel c begins its group; its group is in use (groupInUse).
  uint32_t groupStarts_ = 0;
  uint32_t groupsInUse_ = 0;
  SignalPort* groupPort_[lumo::engine::kMaxVoices] = {};
  float* groupSamples_[lumo::engine::kMaxVoices] = {};
  lumo::engine::EngineArray<float> storage_;  // every lane's buffer, side by side
  Channel channels_[kChannels];
};
