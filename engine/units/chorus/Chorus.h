#pragma once
// The stereo chorus of the master bus. The mono sum of the bus feeds one
// delay line; each side reads it at up to three taps whose delays swing
// exponentially around a base delay, driven by three slow oscillators, while
// a fourth, very slow one shifts the left and right reads apart. The wet
// signal (the inverted, smoothed sum of a side's taps) is mixed with the dry
// bus.
//
// init sizes the line without memory: allocateLines gives it memory of its
// own for its whole reach, attachLines lends it one block allocated
// elsewhere (the engine's, only while the chorus is switched on, as long as
// its taps can reach), moveLines moves it onto another block when the base
// delay, the spread or the rate ask for more or much less. Without memory
// the chorus runs as with an empty line that forgets at once: its wet part
// is silent.

#include <cstddef>
#include <cstdint>

#include "engine/dsp/DelayLine.h"
#include "engine/units/chorus/ChorusLfo.h"
#include "engine/units/chorus/ChorusMessage.h"
#include "engine/dsp/PlainPaths.h"

class CChorus {
 public:
  static constexpr int kMsgSettings = 25;
  static constexpr float kLineMs = 1000.0f;
  static constexpr float kMaxBaseDelayMs = 200.0f;  // taps reach at most 4 x base + the spread
  static constexpr float kSmoothingMs = 4.0f;

  CChorus() { updateLengthNeeded(true); }
  // Sizes the line, without memory, and builds the oscillators' tables:
  // 0, or 1 when a table cannot be allocated (what was allocated is freed).
  [[nodiscard]] int init(const ChorusMessage& setup);
  // Memory of its own for the line, its whole reach at the current rate: 0,
  // or 1 when it cannot be allocated.
  [[nodiscard]] int allocateLines();
  // Floats of one block holding the line with `samples` samples.
  static std::size_t lineMemoryLength(int32_t samples) { return CDelayLine::memoryLengthFor(samples); }
  // Lends the line one block (no allocation); it starts empty. False, and
  // nothing lent, when the block is too short.
  bool attachLines(float* memory, std::size_t floats);
  // The same, keeping the newest samples the line holds (copied, no
  // allocation); the block it had goes back to its lender.
  bool moveLines(float* memory, std::size_t floats);
  // Gives lent memory back (the lender frees it); the line reads silence.
  void detachLines();
  bool hasLines() const { return line_.allocated(); }
  // Samples the line holds (0 without memory); samples it needs so that
  // every tap the base delay and the spread allow finds its samples, at any
  // depth, with the block passes reading straight from it; samples of the
  // line's whole reach at the current rate. The second is kept with the
  // delays and the rate (the engine asks every block).
  int32_t lineLength() const { return line_.length(); }
  int32_t lineLengthNeeded() const { return lengthNeeded_; }
  int32_t longestLineLength() const { return line_.reach(); }
  void setSampleRate(float sampleRate);
  // kMsgSettings: type, rate, depth, spread, base delay and mix, each held to
  // its range; other ids are ignored. Returns 0.
  int setParam(const ChorusMessage& m, int id);
  // In place is allowed (out may be in).
  void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  // Empties the line (switched off, all notes off).
  void clear();
  // Wet, dry, depth and delay at their targets (EngineUnit::startNewSound).
  void startNewSound();
  // Switched on: the mix starts from the dry signal and glides to its setting.
  void start();
  void freeBuffers();

  // Inspection.
  ChorusType type() const { return type_; }
  float depthTarget() const { return depthTarget_; }
  float wetTarget() const { return wetTarget_; }
  float dryTarget() const { return dryTarget_; }
  float baseDelayTarget() const { return baseDelayTarget_; }
  float spreadDepth() const { return spreadDepth_; }
  float tapFactor(int tap) const { return tap_[tap < 0 ? 0 : tap > 2 ? 2 : tap]; }
  const CChorusLfo& oscillator(int n) const { return lfo_[n < 0 ? 0 : n > 3 ? 3 : n]; }

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // The chorus renders a block in passes (oscillators and smoothers, then
  // the line's writes and both sides' reads, then the mix), the same samples bit for
  // bit as one sample at a time through every step; false keeps it to the
  // sample-at-a-time path (for the tests that compare the two).
  void allowBlockPasses(bool allowed) { blockPasses_ = allowed; }

  static constexpr int kPassLength = 64;  // samples per pass of a block
  static constexpr float kSpreadMsPerDepth = 50.0f;
  static constexpr float kLargestTapFactor = 4.01f;  // a tap's factor is at most 4 (depth 1), rounding aside
  // The line holds at least this much: the usual settings (a base delay of
  // 20 ms, taps swinging up to four times that) fit without growing, also
  // when switched on from the settings after init.
  static constexpr float kShortestLineMs = 100.0f;
  // Milliseconds the line must reach for lineLengthNeeded().
  float lineMsNeeded() const;
  // Called wherever the base delay, the spread, the offsets or the line's
  // rate or reach change; the line is asked only when the milliseconds moved
  // or `lineChanged`.
  void updateLengthNeeded(bool lineChanged);
  void renderSampleBySample(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);
  template <int kTaps>
  void renderPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

  bool blockPasses_ = true;
  float sampleRate_ = 44100.0f;
  float smoothing_ = 0.0f;  // per sample, 4 ms
  float wet_ = 0.5f, wetTarget_ = 0.5f;
  float dry_ = 0.5f, dryTarget_ = 0.5f;
  float depth_ = 0.5f, depthTarget_ = 0.5f;
  float baseDelay_ = 5.0f, baseDelayTarget_ = 5.0f;  // ms
  ChorusType type_ = kChorusOneTap;
  float tap_[3] = {};
  float spreadDepth_ = 0.1f;
  float offsetLeft_ = 0.0f, offsetRight_ = 0.0f;  // ms
  float lengthNeededMs_ = 0.0f;  // lineMsNeeded() when lengthNeeded_ was taken
  int32_t lengthNeeded_ = 0;     // lineLengthNeeded()
  // Both sides would hold the same samples (the mono sum): they read one line.
  CDelayLine line_;
  CChorusLfo lfo_[4];  // taps 1-3, then the spread
};
