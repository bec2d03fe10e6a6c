#pragma once
// A mirrored ring buffer of delayed samples, read with a delay in
// milliseconds. Every sample is written twice, once in each half, so the
// newest `length` samples always lie in one run in front of the newest one
// and a read never wraps.
//
// A line reaches its longest delay at every rate: at 96 kHz and below as far
// as 96 samples a millisecond go, above it as far as the rate's own; a read
// there takes the sample of its whole samples back, as any read does. A
// delay longer than that reads as the longest, a negative one the newest
// sample. The memory need not hold the whole reach: a read further back
// than the line holds reads silence, like a sample not yet written. The
// effects give their lines what their settings read, and move them onto
// other memory (keeping the newest samples) when the settings or the rate
// ask for more or much less.
//
// clear() forgets the content at once instead of zeroing megabytes of buffer
// on the audio thread: the line counts the samples written since, and a read
// reaching further back reads silence.
//
// The memory is either the line's own (init: the whole reach) or lent to it
// (size, then attach or moveTo): the engine allocates the lines of its
// effects on another thread only while the effect is switched on. A line
// without memory reads silence and drops what is written, as an empty line
// that forgets at once.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"

namespace lumo::engine {
struct PlainPaths;
}  // namespace lumo::engine

class CDelayLine {
 public:
  // Read modes: the chorus reads between samples, the stereo delay whole samples.
  enum ReadMode : int32_t { kReadSmoothed = 4, kReadWhole = 5 };
  // Up to 96 kHz a line reaches as many samples as at 96 kHz; above, as many as the rate's own.
  static constexpr double kSamplesPerMsReached = 96.0;

  CDelayLine() = default;
  CDelayLine(const CDelayLine&) = delete;
  CDelayLine& operator=(const CDelayLine&) = delete;

  // Floats of memory holding `samples` samples (both mirrored halves).
  static std::size_t memoryLengthFor(int32_t samples) { return 2 * std::size_t(samples > 0 ? samples : 0); }

  // Sets the line's longest delay, `longestMs`, and rate (read mode
  // kReadSmoothed), without memory.
  void size(float sampleRate, float longestMs);
  // Sizes the line and gives it zeroed memory of its own for its whole reach.
  // 0, or 1 when the buffer cannot be allocated.
  [[nodiscard]] int init(float sampleRate, float longestMs);
  // Lends the line `floats` floats of memory: it holds floats / 2 samples
  // (no allocation: the render thread may call it); the line starts empty.
  // False, and nothing lent, when that is less than three samples. The
  // lender frees it after detach().
  bool attach(float* memory, std::size_t floats);
  // As attach, keeping the newest samples the line holds (as many as the
  // new memory holds): copied, nothing allocated. The memory the line had is
  // given back (its own is freed). False, and nothing changed, as for attach.
  bool moveTo(float* memory, std::size_t floats);
  // Gives lent memory back (or frees the line's own); the line reads silence.
  void detach();
  // The reach follows the rate above 96 kHz; the memory and what it holds stay.
  void setSampleRate(float sampleRate);
  void setReadMode(int32_t mode) { mode_ = mode == kReadWhole ? kReadWhole : kReadSmoothed; }
  int32_t readMode() const { return mode_; }

  void write(float x) {
    if (buffer_ == nullptr) return;
    buffer_[next_] = x;
    buffer_[mirror_] = x;
    newest_ = next_;
    ++next_;
    ++mirror_;
    if (next_ == 2 * length_) {
      next_ = length_;
      mirror_ = 0;
    }
    if (written_ < length_) ++written_;
  }

  // The delayed signal, read before the next sample is written.
  // kReadWhole: the sample (whole part of delay x fs/1000) samples before the
  // newest one. kReadSmoothed: a quadratic B-spline between the three samples
  // around the fractional position, with its sign reversed (the chorus's
  // wet signal is the inverted, smoothed delayed signal).
  float read(float delayMs) const;

  // Block forms of write() and read(), the same samples bit for bit as the
  // per-sample calls they stand for; where the whole block lies within what
  // the line holds they skip the per-read checks. Plain per-sample calls
  // stand in wherever that is not so.
  //
  // Writes in[0..count) and after each write i sums, for each of `groups`
  // sums, the smoothed reads at its `taps` delays delaysMs[g x taps + t][i]
  // into sums[g][i] (reads added in tap order).
  void writeAndReadSmoothed(const float* in, const float* const* delaysMs, int taps, float* const* sums, int groups,
                            int count);
  // The block's smoothed reads straight from the line, as a block pass
  // takes them (the sixteen-wide ones in DelayLineWidest.h): read i of the
  // block sees the sample written by write i as its newest one.
  struct DirectReads {
    const float* buffer;
    int32_t firstNewest;  // where the block's first write went
    int32_t length;
    double samplesPerMs;
    double longest;  // samples
  };
  // When every smoothed read of the next `count` writes, at delays of at
  // most `longestMs`, finds its samples written and not yet overwritten:
  // writes in[0..count) and sets `reads`. Else false, and nothing written
  // (the reads take the per-sample path).
  bool writeForDirectReads(const float* in, int count, float longestMs, DirectReads& reads);
  // Whether block passes may read sixteen at a time (DelayLineWidest.h).
  static bool widestReads();

  // The whole-sample reads at one fixed delay that read() would give before
  // each of the next `count` writes, when all of them lie before the block (a
  // delay of at least count - 1 samples), else null. They are read where they
  // lie in the line (valid until its next write) or, when some of them read
  // silence, copied into `scratch` (count floats). Like read(), a read of a
  // sample not written since the last clear, or beyond what the line holds,
  // gives silence.
  // `samplesBack` is wholeSamplesBack() of the delay, kept by the caller
  // while the delay and the line's rate and reach stay.
  const float* readWholeAhead(int32_t samplesBack, float* scratch, int count) const;
  // write() of in[0..count), in runs copied into both halves.
  void writeBlock(const float* in, int count);

  // Forgets every sample written so far (reads give silence until refilled).
  void clear() { written_ = 0; }
  // Detaches the memory and forgets the size.
  void freeBuffer();

  bool allocated() const { return buffer_ != nullptr; }
  // Samples the memory holds (0 without memory).
  int32_t length() const { return buffer_ != nullptr ? length_ : 0; }
  std::size_t memoryLength() const { return 2 * std::size_t(length()); }
  // Samples a read at the longest delay reaches, at the current rate: what
  // memory for the whole reach holds.
  int32_t reach() const { return reach_; }
  // The longest delay a read reaches, in whole samples at the current rate.
  int32_t longestReadableDelay() const { return longestDelay_; }
  // Samples a line must hold so that a read at `delayMs` finds every sample it reads.
  int32_t lengthToRead(float delayMs) const;
  // Whole samples back a read at `delayMs` goes, within the reach.
  int32_t wholeSamplesBack(float delayMs) const {
    float unused = 0.0f;
    return wholeSamples(delayMs, unused);
  }

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // The smoothed reads of a block take sixteen at a time where the processor
  // has AVX-512; false keeps every line to eight at a time (for the tests
  // that compare the two).
  static void allowWidestReads(bool allowed);

  void setReach();
  // Whole samples back to the delay, within the line's reach; the fraction beyond.
  int32_t wholeSamples(float delayMs, float& fraction) const;
  // The inverted quadratic B-spline through the samples n, n + 1 and n + 2 back.
  static float spline(float f, float at, float after, float afterNext) {
    return (f * f - f - 0.5f) * after - 0.5f * (1.0f - f) * (1.0f - f) * at - 0.5f * f * f * afterNext;
  }
  float sampleAgo(int32_t n) const { return n < written_ ? buffer_[newest_ - n] : 0.0f; }
  void restart();

  // Samples a read spans from its delay on: the sample there and, for a
  // smoothed read, the two before it.
  static constexpr int32_t kSpanOfRead = 3;

  lumo::engine::EngineArray<float> own_;  // memory of the line's own (init), else null
  float* buffer_ = nullptr;       // 2 x length_, own or lent; null: no memory
  int32_t length_ = 0;            // samples the memory holds
  float longestMs_ = 0.0f;
  int32_t longestDelay_ = 0;      // the longest delay in whole samples
  int32_t reach_ = kSpanOfRead;   // longestDelay_ + kSpanOfRead
  int32_t newest_ = 0;
  int32_t next_ = 0;    // runs from length_ to 2 x length_ - 1
  int32_t mirror_ = 0;  // next_ - length_
  int32_t written_ = 0;  // samples written since the last clear, at most length_
  double samplesPerMs_ = 44.1;
  int32_t mode_ = kReadSmoothed;
};
