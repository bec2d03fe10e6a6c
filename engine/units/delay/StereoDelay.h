#pragma once
// The last effect of the master bus: two independent feedback delays, left
// and right, each with its own time (free in milliseconds or a ratio of the
// beat) and feedback, and one wet level. A time change fades from the old
// read position to the new one over about 14 ms, so it never clicks.

#include <cstdint>

#include "engine/dsp/DelayLine.h"
#include "engine/units/delay/DelayMessage.h"

class CStereoDelay {
 public:
  static constexpr int kMsgLeft = 22;
  static constexpr int kMsgRight = 23;
  static constexpr int kMsgWet = 24;
  static constexpr float kLongestMs = 5000.0f;
  static constexpr float kMaxFeedback = 0.99f;
  static constexpr float kSmoothingMs = 3.0f;

  // 0, or 1 when a line cannot be allocated (what was allocated is freed).
  [[nodiscard]] int init(int32_t sampleRate, int32_t blockLength);
  void setSampleRate(float sampleRate);
  // kMsgLeft / kMsgRight: that side's feedback (0..0.99) and time (0..5000 ms,
  // from the tempo when synchronised); kMsgWet: the wet level (0..1).
  // Other ids are ignored. Returns 0.
  int setParam(const DelayMessage& m, int id);
  // In place is allowed (out may be in).
  void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  // Empties both lines (switched off, all notes off).
  void clear();
  // Switched on: the lines are empty, so times and feedback take their
  // settings at once; the wet level glides from the dry signal to its setting.
  void start();
  void freeBuffers();

  // Inspection, side 0 left and 1 right.
  float timeTarget(int side) const { return sides_[side & 1].timeTarget; }
  float currentTime(int side) const { return sides_[side & 1].time; }
  float feedbackTarget(int side) const { return sides_[side & 1].feedbackTarget; }
  float wetTarget() const { return wetTarget_; }
  bool fading() const { return fade_ != 1.0f; }

 private:
  struct Side {
    CDelayLine line;
    float feedback = 0.0f, feedbackTarget = 0.0f;
    float time = 1000.0f, timeTarget = 1000.0f;  // ms
  };
  static float timeOf(const DelayMessage& m);
  bool moving() const;
  void renderMoving(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  void renderSteady(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

  float smoothing_ = 0.0f;  // per sample, 3 ms
  float wet_ = 1.0f, wetTarget_ = 1.0f;
  float fade_ = 1.0f;  // crossfade from the current to the target time; 1 when none runs
  Side sides_[2];
};
