#pragma once
// The last effect of the master bus: two independent feedback delays, left
// and right, each with its own time (free in milliseconds or a ratio of the
// beat) and feedback, and one wet level. A time change fades from the old
// read position to the new one over about 14 ms, so it never clicks.
//
// init sizes the two lines without memory: allocateLines gives them memory
// of their own for the longest time, attachLines lends them one block
// allocated elsewhere (the engine's, only while the delay is switched on, as
// long as its times ask for), moveLines moves them onto another block when
// the times or the rate ask for more or much less. Without memory the delay
// runs as with empty lines that forget at once: its wet part is silent; a
// read further back than the lines hold reads silence.

#include <cstddef>
#include <cstdint>

#include "engine/dsp/DelayLine.h"
#include "engine/units/delay/DelayMessage.h"
#include "engine/dsp/PlainPaths.h"

class CStereoDelay {
 public:
  static constexpr int kMsgLeft = 22;
  static constexpr int kMsgRight = 23;
  static constexpr int kMsgWet = 24;
  static constexpr float kLongestMs = 5000.0f;
  static constexpr float kMaxFeedback = 0.99f;
  static constexpr float kSmoothingMs = 3.0f;

  CStereoDelay() { followTimes(); }
  // Sizes both lines, without memory. Returns 0.
  [[nodiscard]] int init(int32_t sampleRate, int32_t blockLength);
  // Memory of their own for both lines, for the longest time at the
  // current rate: 0, or 1 when it cannot be allocated.
  [[nodiscard]] int allocateLines();
  // Floats of one block holding both lines of `samples` samples each.
  static std::size_t lineMemoryLength(int32_t samples) { return 2 * CDelayLine::memoryLengthFor(samples); }
  // Lends both lines one block (no allocation), half of it each; they start
  // empty. False, and nothing lent, when the block is too short.
  bool attachLines(float* memory, std::size_t floats);
  // The same, keeping the newest samples the lines hold (copied, no
  // allocation); the block they had goes back to its lender.
  bool moveLines(float* memory, std::size_t floats);
  // Gives lent memory back (the lender frees it); the lines read silence.
  void detachLines();
  bool hasLines() const { return sides_[0].line.allocated() && sides_[1].line.allocated(); }
  // Samples each line holds (0 without memory); samples a line needs for the
  // times set and still heard (a crossfade reads both); samples of the
  // longest time at the current rate.
  int32_t lineLength() const { return sides_[0].line.length(); }
  // The second is kept with the times and the rate (the engine asks every block).
  int32_t lineLengthNeeded() const { return lengthNeeded_; }
  int32_t longestLineLength() const { return sides_[0].line.reach(); }
  void setSampleRate(float sampleRate);
  // kMsgLeft / kMsgRight: that side's feedback (0..0.99) and time (0..5000 ms,
  // from the tempo when synchronised); kMsgWet: the wet level (0..1).
  // Other ids are ignored. Returns 0.
  int setParam(const DelayMessage& m, int id);
  // In place is allowed (out may be in).
  void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  // Empties both lines (switched off, all notes off).
  void clear();
  // Wet level, feedbacks and times at their targets, no crossfade running
  // (EngineUnit::startNewSound).
  void startNewSound();
  // Switched on: the lines are empty, so times and feedback take their
  // settings at once; the wet level glides from the dry signal to its setting.
  void start();
  void freeBuffers();

  // Inspection, side 0 left and 1 right.
  float timeTarget(int side) const { return sides_[side & 1].timeTarget; }
  float currentTime(int side) const { return sides_[side & 1].time; }
  float feedbackTarget(int side) const { return sides_[side & 1].feedbackTarget; }
  float wetTarget() const { return wetTarget_; }
  // The wet level is 0 and has glided there: the lines are not heard.
  bool wetSilent() const { return wetTarget_ == 0.0f && wet_ == 0.0f; }
  bool fading() const { return fade_ != 1.0f; }

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // With times of at least a block the delay renders a block in passes (the
  // block's reads, then its sums, then its writes; while the settings move,
  // the reads at the times faded from and to), the same samples bit for bit
  // as one sample at a time, and with steady settings and without memory
  // (lines not yet lent, as while the wet level is 0) it passes the dry part
  // alone; false keeps it to the sample-at-a-time path (for the tests that
  // compare the two).
  void allowBlockPasses(bool allowed) { blockPasses_ = allowed; }

  struct Side {
    CDelayLine line;
    float feedback = 0.0f, feedbackTarget = 0.0f;
    float time = 1000.0f, timeTarget = 1000.0f;  // ms
    int32_t timeSamples = 0;  // time in whole samples back (the block passes read there)
  };
  static float timeOf(const DelayMessage& m);
  // lineLengthNeeded() and each side's time in samples; called wherever a
  // time or the rate or reach of the lines changes.
  void followTimes();
  bool moving() const;
  void renderMoving(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  // The same in a pass: false, with nothing rendered, where a read would reach into the pass itself.
  bool renderMovingPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  void renderSteady(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  // False, with nothing rendered, where a read of the block would reach into the block itself.
  bool renderSteadyPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

  static constexpr int kPassLength = 64;  // samples per pass of a block
  bool blockPasses_ = true;

  float sampleRate_ = 44100.0f;
  float smoothing_ = 0.0f;  // per sample, 3 ms
  float wet_ = 1.0f, wetTarget_ = 1.0f;
  float fade_ = 1.0f;  // crossfade from the current to the target time; 1 when none runs
  int32_t lengthNeeded_ = 0;  // lineLengthNeeded()
  Side sides_[2];
};
