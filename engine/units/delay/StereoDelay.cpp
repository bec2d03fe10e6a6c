/*
 * Runs the two feedback delay lines of the stereo delay. setParam stores only targets, and render
 * brings the current values there: a block takes the gliding path while any setting still moves,
 * with a crossfade from the old read time to the new one, and the steady path otherwise. Both
 * paths work in passes of kPassLength samples while a pass's reads lie wholly before its writes,
 * then finish the block one sample at a time. followTimes must run after any change of a time, the
 * rate or the lines, so that lengthNeeded_ and each side's timeSamples stay current.
 */
#include "engine/units/delay/StereoDelay.h"

#include <algorithm>
#include <cmath>

#include "engine/units/delay/DelayMixPass.h"

namespace {

constexpr float kSilence = 1e-37f;
// A feedback or wet gap up to this size counts as arrived, so the block renders steady and the
// value snaps to its target.
constexpr float kStillMoving = 0.0001f;
constexpr float kFadeDone = 0.99f;

// The line never stores a value smaller in size than 1e-37, so a dying echo stays out of the
// subnormal range.
float flushed(float x) { return std::fabs(x) < kSilence ? 0.0f : x; }

// v held to lo..hi; not a number gives lo.
float held(float v, float lo, float hi) { return v > lo ? std::min(v, hi) : lo; }

}  // namespace

int CStereoDelay::init(int32_t sampleRate, int32_t) {
  // A rate of 0 or below falls back to 44100.
  const float fs = sampleRate > 0 ? float(sampleRate) : 44100.0f;
  for (Side& side : sides_) {
    side.line.size(fs, kLongestMs);
    side.line.setReadMode(CDelayLine::kReadWhole);
    side.feedback = side.feedbackTarget = 0.0f;
    side.time = side.timeTarget = 1000.0f;
  }
  wet_ = wetTarget_ = 1.0f;
  fade_ = 1.0f;
  setSampleRate(fs);
  return 0;
}

int CStereoDelay::allocateLines() {
  for (Side& side : sides_) {
    // The read mode is taken before init and set again after it, so each line keeps the mode it
    // had before the allocation.
    const int32_t mode = side.line.readMode();
    if (side.line.init(sampleRate_, kLongestMs) != 0) {
      // If either side fails, both lines lose their memory and the wet part goes silent.
      detachLines();
      return 1;
    }
    side.line.setReadMode(mode);
  }
  followTimes();
  return 0;
}

bool CStereoDelay::attachLines(float* memory, std::size_t floats) {
  const std::size_t half = floats / 2;
  // Each line gets half the block. With 11 floats, each gets 5 and the last float is left unused.
  if (memory == nullptr || half < CDelayLine::memoryLengthFor(3)) return false;
  return sides_[0].line.attach(memory, half) && sides_[1].line.attach(memory + half, half);
}

bool CStereoDelay::moveLines(float* memory, std::size_t floats) {
  const std::size_t half = floats / 2;
  if (memory == nullptr || half < CDelayLine::memoryLengthFor(3)) return false;
  return sides_[0].line.moveTo(memory, half) && sides_[1].line.moveTo(memory + half, half);
}

void CStereoDelay::followTimes() {
  int32_t samples = 0;
  for (Side& side : sides_) {
    // Both the current and the target time count, because a crossfade reads at both.
    samples = std::max({samples, side.line.lengthToRead(side.time), side.line.lengthToRead(side.timeTarget)});
    side.timeSamples = side.line.wholeSamplesBack(side.time);
  }
  lengthNeeded_ = samples;
}

void CStereoDelay::detachLines() {
  for (Side& side : sides_) side.line.detach();
}

void CStereoDelay::setSampleRate(float sampleRate) {
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0f)) return;
  sampleRate_ = sampleRate;
  // This is a one-pole step that closes 1 − 1/e of the gap every 3 ms. At 48000 Hz, 3 ms is 144
  // samples, which gives c = 1 − exp(−1/144) ≈ 0.00692.
  smoothing_ = 1.0f - std::exp(-1.0f / (kSmoothingMs * 0.001f * sampleRate));
  for (Side& side : sides_) side.line.setSampleRate(sampleRate);
  followTimes();
}

float CStereoDelay::timeOf(const DelayMessage& m) {
  float time = m.time;
  if (m.syncOn != 0 && m.tempo != 0.0f) {
    // At 120 bpm a beat is 500 ms: a ratio of 2 gives 1000 ms, and a ratio of −4 gives 500/4 = 125
    // ms. A tempo of 0 keeps the free time.
    const float beat = 60000.0f / m.tempo;
    time = m.syncRatio >= 0.0f ? m.syncRatio * beat : beat / std::fabs(m.syncRatio);
  }
  // Not a number reads as the longest time, as anything beyond it.
  if (!(time <= kLongestMs)) return kLongestMs;
  // A negative tempo gives a negative time, and that time is held to 0.
  return std::max(time, 0.0f);
}

int CStereoDelay::setParam(const DelayMessage& m, int id) {
  // Only the targets change here; the current feedback and time follow in render.
  if (id == kMsgLeft || id == kMsgRight) {
    Side& side = sides_[id == kMsgLeft ? 0 : 1];
    side.feedbackTarget = held(m.feedback, 0.0f, kMaxFeedback);
    side.timeTarget = timeOf(m);
    followTimes();
  } else if (id == kMsgWet) {
    wetTarget_ = held(m.wet, 0.0f, 1.0f);
  }
  return 0;
}

bool CStereoDelay::moving() const {
  for (const Side& side : sides_)
    if (std::fabs(side.feedbackTarget - side.feedback) > kStillMoving || side.timeTarget != side.time) return true;
  return std::fabs(wet_ - wetTarget_) > kStillMoving;
}

void CStereoDelay::render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) {
  if (moving())
    renderMoving(inLeft, inRight, outLeft, outRight, count);
  else
    renderSteady(inLeft, inRight, outLeft, outRight, count);
}

void CStereoDelay::renderMoving(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int count) {
  const float c = smoothing_;
  // When a new target arrives during a crossfade, the crossfade goes on from where it stands
  // toward the new time.
  if (fade_ == 1.0f) fade_ = 0.0f;  // start a crossfade; a running one goes on
  Side& l = sides_[0];
  Side& r = sides_[1];
  // Passes while they can; the rest of the block sample by sample.
  int done = 0;
  while (blockPasses_ && done < count) {
    const int n = std::min(kPassLength, count - done);
    if (!renderMovingPasses(inLeft + done, inRight + done, outLeft + done, outRight + done, n)) break;
    done += n;
  }
  for (int i = done; i < count; ++i) {
    wet_ -= (wet_ - wetTarget_) * c;
    l.feedback -= (l.feedback - l.feedbackTarget) * c;
    r.feedback -= (r.feedback - r.feedbackTarget) * c;
    fade_ -= (fade_ - 1.0f) * c;
    // A fade of 0 reads the old time alone, and a fade of 1 reads the target alone.
    const float yl = (1.0f - fade_) * l.line.read(l.time) + fade_ * l.line.read(l.timeTarget);
    const float yr = (1.0f - fade_) * r.line.read(r.time) + fade_ * r.line.read(r.timeTarget);
    const float inL = inLeft[i];
    const float inR = inRight[i];
    l.line.write(flushed(yl * l.feedback + inL));
    r.line.write(flushed(yr * r.feedback + inR));
    outLeft[i] = yl * wet_ + (1.0f - wet_) * inL;
    outRight[i] = yr * wet_ + (1.0f - wet_) * inR;
  }
  // The crossfade can end only at the end of a block. At 48000 Hz, fade passes 0.99 after about ln
  // 100 / 0.00694 ≈ 663 samples, or about 14 ms. Then time takes its target, and followTimes moves
  // timeSamples there.
  if (fade_ > kFadeDone) {
    fade_ = 1.0f;
    l.time = l.timeTarget;
    r.time = r.timeTarget;
    followTimes();
  }
}

bool CStereoDelay::renderMovingPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      int count) {
  Side& l = sides_[0];
  Side& r = sides_[1];
  // Both sides' reads at the time faded from and the time faded to: each
  // time stays for the block, so each read lies where the steady passes
  // read, ahead of the writes below.
  float scratch[4][kPassLength];
  const float* fromLeft = l.line.readWholeAhead(l.line.wholeSamplesBack(l.time), scratch[0], count);
  const float* toLeft = l.line.readWholeAhead(l.line.wholeSamplesBack(l.timeTarget), scratch[1], count);
  const float* fromRight = r.line.readWholeAhead(r.line.wholeSamplesBack(r.time), scratch[2], count);
  const float* toRight = r.line.readWholeAhead(r.line.wholeSamplesBack(r.timeTarget), scratch[3], count);
  // The pass returns before any setting has stepped, so the sample path can redo these samples
  // from the same state.
  if (fromLeft == nullptr || toLeft == nullptr || fromRight == nullptr || toRight == nullptr) return false;
  // The settings glide sample by sample, with the arithmetic of renderMoving.
  const float c = smoothing_;
  float wl[kPassLength], wr[kPassLength];
  // The arithmetic runs in the same order as in renderMoving's loop, so a sample comes out the
  // same on either path.
  for (int i = 0; i < count; ++i) {
    wet_ -= (wet_ - wetTarget_) * c;
    l.feedback -= (l.feedback - l.feedbackTarget) * c;
    r.feedback -= (r.feedback - r.feedbackTarget) * c;
    fade_ -= (fade_ - 1.0f) * c;
    const float yl = (1.0f - fade_) * fromLeft[i] + fade_ * toLeft[i];
    const float yr = (1.0f - fade_) * fromRight[i] + fade_ * toRight[i];
    const float inL = inLeft[i];
    const float inR = inRight[i];
    wl[i] = flushed(yl * l.feedback + inL);
    wr[i] = flushed(yr * r.feedback + inR);
    outLeft[i] = yl * wet_ + (1.0f - wet_) * inL;
    outRight[i] = yr * wet_ + (1.0f - wet_) * inR;
  }
  // The writes come only after every read of the pass.
  l.line.writeBlock(wl, count);
  r.line.writeBlock(wr, count);
  return true;
}

void CStereoDelay::renderSteady(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int count) {
  // Steady settings jump to their targets. Any gap left here is at most 0.0001, since moving()
  // found none larger.
  wet_ = wetTarget_;
  Side& l = sides_[0];
  Side& r = sides_[1];
  l.feedback = l.feedbackTarget;
  r.feedback = r.feedbackTarget;
  // Without memory both lines read silence and drop their writes: each side
  // gives its dry part alone (the silent wet part adds +0, as it did).
  if (blockPasses_ && !l.line.allocated() && !r.line.allocated()) {
    const float dry = 1.0f - wet_;
    for (int i = 0; i < count; ++i) {
      // For example, with in = −0 the product dry·in is −0, and −0 + 0 gives +0.
      outLeft[i] = dry * inLeft[i] + 0.0f;
      outRight[i] = dry * inRight[i] + 0.0f;
    }
    return;
  }
  // Passes while they can; the rest of the block sample by sample.
  int done = 0;
  while (blockPasses_ && done < count) {
    const int n = std::min(kPassLength, count - done);
    if (!renderSteadyPasses(inLeft + done, inRight + done, outLeft + done, outRight + done, n)) break;
    done += n;
  }
  // The sample loop takes up at the first sample that the passes left undone.
  inLeft += done;
  inRight += done;
  outLeft += done;
  outRight += done;
  count -= done;
  for (int i = 0; i < count; ++i) {
    const float yl = l.line.read(l.time);
    const float yr = r.line.read(r.time);
    const float inL = inLeft[i];
    const float inR = inRight[i];
    // The sum runs in the same order as delayMixPass's x + y·feedback, so the tail matches the
    // passes.
    l.line.write(flushed(inL + yl * l.feedback));
    r.line.write(flushed(inR + yr * r.feedback));
    outLeft[i] = yl * wet_ + (1.0f - wet_) * inL;
    outRight[i] = yr * wet_ + (1.0f - wet_) * inR;
  }
}

bool CStereoDelay::renderSteadyPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      int count) {
  Side& l = sides_[0];
  Side& r = sides_[1];
  float scratchLeft[kPassLength], scratchRight[kPassLength];
  // Read where they lie in the lines (no output lies there): every read is
  // used before the writes below.
  const float* yl = l.line.readWholeAhead(l.timeSamples, scratchLeft, count);
  const float* yr = r.line.readWholeAhead(r.timeSamples, scratchRight, count);
  if (yl == nullptr || yr == nullptr) return false;
  float wl[kPassLength], wr[kPassLength];
  // wl and wr are stack buffers apart from the lines, and outLeft may alias inLeft for in-place
  // rendering, which delayMixPass allows.
  lumo::engine::delayMixPass(inLeft, yl, l.feedback, wet_, wl, outLeft, count);
  lumo::engine::delayMixPass(inRight, yr, r.feedback, wet_, wr, outRight, count);
  l.line.writeBlock(wl, count);
  r.line.writeBlock(wr, count);
  return true;
}

void CStereoDelay::clear() {
  // Only the stored samples are cleared; the settings and any crossfade stay as they are.
  for (Side& side : sides_) side.line.clear();
}

void CStereoDelay::startNewSound() {
  for (Side& side : sides_) {
    side.feedback = side.feedbackTarget;
    side.time = side.timeTarget;
  }
  // The times have just jumped, so the read positions and the length needed are computed again.
  followTimes();
  fade_ = 1.0f;
  wet_ = wetTarget_;
}

void CStereoDelay::start() {
  startNewSound();
  // Because wet_ is 0 and its target may not be, moving() sees a gap and the wet level glides up
  // from the dry signal.
  wet_ = 0.0f;
}

void CStereoDelay::freeBuffers() {
  for (Side& side : sides_) side.line.freeBuffer();
  // Freeing changes what each line can hold, so the lengths are followed again.
  followTimes();
}
