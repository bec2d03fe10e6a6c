#include "engine/units/chorus/Chorus.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "engine/units/chorus/ChorusSteadyPass.h"

namespace {

constexpr float kHalfSqrt2 = 0.707106f;  // the second tap's rate ratio; the third runs at half of it
constexpr float kSilence = 1e-37f;

float smoothingCoefficient(float ms, float sampleRate) {
  return 1.0f - std::exp(-1.0f / (ms * 0.001f * sampleRate));
}

// v held to lo..hi; not a number gives lo.
float held(float v, float lo, float hi) { return v > lo ? std::min(v, hi) : lo; }

}  // namespace

int CChorus::init(const ChorusMessage& setup) {
  const float fs = (std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0f) ? setup.sampleRate : 44100.0f;
  const float* sine = setup.sineCount >= CChorusLfo::kTableSize ? setup.sineTable : nullptr;
  line_.size(fs, kLineMs);
  line_.setReadMode(CDelayLine::kReadSmoothed);
  for (CChorusLfo& lfo : lfo_) {
    if (lfo.init(sine, fs, 1) != 0) {
      freeBuffers();
      return 1;
    }
    lfo.setRate(0.015f);
  }
  wet_ = wetTarget_ = 0.5f;
  dry_ = dryTarget_ = 0.5f;
  depth_ = depthTarget_ = 0.5f;
  baseDelay_ = baseDelayTarget_ = 5.0f;
  type_ = kChorusOneTap;
  std::fill(std::begin(tap_), std::end(tap_), 0.0f);
  spreadDepth_ = 0.1f;
  offsetLeft_ = offsetRight_ = 0.0f;
  setSampleRate(fs);
  return 0;
}

int CChorus::allocateLines() {
  if (line_.init(sampleRate_, kLineMs) != 0) {
    detachLines();
    return 1;
  }
  line_.setReadMode(CDelayLine::kReadSmoothed);
  updateLengthNeeded(true);
  return 0;
}

bool CChorus::attachLines(float* memory, std::size_t floats) { return line_.attach(memory, floats); }

bool CChorus::moveLines(float* memory, std::size_t floats) { return line_.moveTo(memory, floats); }

float CChorus::lineMsNeeded() const {
  // The base delay glides from where it is to its target; an offset swings
  // between 0 and twice the spread (and may still lie beyond it after the
  // spread was lowered).
  const float baseMs = std::max(baseDelay_, baseDelayTarget_);
  const float offsetMs = std::max({offsetLeft_, offsetRight_, 2.0f * spreadDepth_ * kSpreadMsPerDepth});
  return std::max(baseMs * kLargestTapFactor + offsetMs, kShortestLineMs);
}

void CChorus::updateLengthNeeded(bool lineChanged) {
  const float ms = lineMsNeeded();
  if (ms == lengthNeededMs_ && !lineChanged) return;
  lengthNeededMs_ = ms;
  lengthNeeded_ = line_.lengthToRead(ms) + kPassLength;
}

void CChorus::detachLines() { line_.detach(); }

void CChorus::setSampleRate(float sampleRate) {
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0f)) return;
  sampleRate_ = sampleRate;
  smoothing_ = smoothingCoefficient(kSmoothingMs, sampleRate);
  line_.setSampleRate(sampleRate);
  for (CChorusLfo& lfo : lfo_) lfo.setSampleRate(sampleRate);
  updateLengthNeeded(true);
}

int CChorus::setParam(const ChorusMessage& m, int id) {
  if (id != kMsgSettings) return 0;
  wetTarget_ = held(m.mix, 0.0f, 1.0f);
  dryTarget_ = 1.0f - wetTarget_;
  type_ = static_cast<ChorusType>(std::clamp<int32_t>(m.type, kChorusOneTap, kChorusThreeTaps));
  baseDelayTarget_ = held(m.delayTime, 0.0f, kMaxBaseDelayMs);
  depthTarget_ = held(m.depth, 0.0f, 1.0f);
  lfo_[0].setRate(m.rate);
  lfo_[1].setRate(m.rate * kHalfSqrt2);
  lfo_[2].setRate(m.rate * kHalfSqrt2 * 0.5f);
  spreadDepth_ = held(m.spreadDepth, 0.0f, 1.0f) * 0.25f;
  lfo_[3].setRate(m.spreadRate);
  updateLengthNeeded(false);
  return 0;
}

void CChorus::render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) {
  if (!blockPasses_) {
    renderSampleBySample(inLeft, inRight, outLeft, outRight, count);
  } else {
    for (int at = 0; at < count; at += kPassLength) {
      const int n = std::min(kPassLength, count - at);
      if (type_ == kChorusOneTap)
        renderPasses<1>(inLeft + at, inRight + at, outLeft + at, outRight + at, n);
      else if (type_ == kChorusTwoTaps)
        renderPasses<2>(inLeft + at, inRight + at, outLeft + at, outRight + at, n);
      else
        renderPasses<3>(inLeft + at, inRight + at, outLeft + at, outRight + at, n);
    }
  }
  updateLengthNeeded(false);  // the base delay glided, the offsets swung
}

template <int kTaps>
void CChorus::renderPasses(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) {
  constexpr int taps = kTaps;
  // The oscillators of the taps in use, and the spread's.
  float sine[4][kPassLength];
  CChorusLfo* lfos[4];
  float* values[4];
  for (int t = 0; t < taps; ++t) {
    lfos[t] = &lfo_[t];
    values[t] = sine[t];
  }
  lfos[taps] = &lfo_[3];
  values[taps] = sine[3];
  CChorusLfo::nextBlocks(lfos, values, taps + 1, count);

  // Smoothers, the mono sum and each tap's delay, in the order of the
  // sample-at-a-time path: a sample reads at the factors of the one before.
  float sum[kPassLength], wet[kPassLength], dry[kPassLength];
  float delayLeft[3][kPassLength], delayRight[3][kPassLength];
  const float c = smoothing_;
  const float u = spreadDepth_ * kSpreadMsPerDepth;
  // Held in locals through the pass, so they stay in registers.
  float wetNow = wet_, dryNow = dry_, depth = depth_, baseDelay = baseDelay_;
  float offsetLeft = offsetLeft_, offsetRight = offsetRight_;
  float tap[3] = {tap_[0], tap_[1], tap_[2]};
  // A smoother whose step no longer moves it holds its value for good (until
  // its target changes): when all four hold, the pass runs in loops of its
  // own per quantity, the same values in the same order.
  const auto holds = [c](float value, float target) { return value - (value - target) * c == value; };
  bool rendered = false;  // by the sixteen-wide sweep
  if (holds(wetNow, wetTarget_) && holds(dryNow, dryTarget_) && holds(depth, depthTarget_) &&
      holds(baseDelay, baseDelayTarget_)) {
    for (int i = 0; i < count; ++i) {
      const float h = (inLeft[i] + inRight[i]) * 0.5f;
      sum[i] = std::fabs(h) < kSilence ? 0.0f : h;
      wet[i] = wetNow;
      dry[i] = dryNow;
    }
    // A sample reads at the tap factors and spread offsets of the one before.
    float shape[3][kPassLength];
    for (int t = 0; t < taps; ++t) lfo_[t].shapesOf(sine[t], depth, shape[t], count);
    const ChorusSteadyPass pass{inLeft, inRight, outLeft, outRight, sum,
                                taps, {shape[0], shape[1], shape[2]}, {tap[0], tap[1], tap[2]}, baseDelay,
                                sine[3], u, {offsetLeft, offsetRight},
                                wetNow, dryNow, count};
    rendered = renderSteadyPassWidest(line_, pass);
    for (int t = 0; t < taps && !rendered; ++t) {
      delayLeft[t][0] = tap[t] * baseDelay + offsetLeft;
      delayRight[t][0] = tap[t] * baseDelay + offsetRight;
      for (int i = 1; i < count; ++i) {
        const float s = sine[3][i - 1];
        delayLeft[t][i] = shape[t][i - 1] * baseDelay + (s + 1.0f) * u;
        delayRight[t][i] = shape[t][i - 1] * baseDelay + (u - u * s);
      }
    }
    for (int t = 0; t < taps; ++t) tap[t] = shape[t][count - 1];
    const float s = sine[3][count - 1];
    offsetLeft = (s + 1.0f) * u;
    offsetRight = u - u * s;
  } else {
    for (int i = 0; i < count; ++i) {
      wetNow -= (wetNow - wetTarget_) * c;
      dryNow -= (dryNow - dryTarget_) * c;
      depth -= (depth - depthTarget_) * c;
      baseDelay -= (baseDelay - baseDelayTarget_) * c;
      float h = (inLeft[i] + inRight[i]) * 0.5f;
      if (std::fabs(h) < kSilence) h = 0.0f;
      sum[i] = h;
      for (int t = 0; t < taps; ++t) {
        delayLeft[t][i] = tap[t] * baseDelay + offsetLeft;
        delayRight[t][i] = tap[t] * baseDelay + offsetRight;
        tap[t] = lfo_[t].shapeOf(sine[t][i], depth);
      }
      wet[i] = wetNow;
      dry[i] = dryNow;
      const float s = sine[3][i];
      offsetLeft = (s + 1.0f) * u;
      offsetRight = u - u * s;
    }
  }
  wet_ = wetNow;
  dry_ = dryNow;
  depth_ = depth;
  baseDelay_ = baseDelay;
  offsetLeft_ = offsetLeft;
  offsetRight_ = offsetRight;
  std::copy(tap, tap + 3, tap_);
  if (rendered) return;

  float left[kPassLength], right[kPassLength];
  const float* delays[6];  // each side's taps in turn
  for (int t = 0; t < taps; ++t) {
    delays[t] = delayLeft[t];
    delays[taps + t] = delayRight[t];
  }
  float* const sides[2] = {left, right};
  line_.writeAndReadSmoothed(sum, delays, taps, sides, 2, count);

  for (int i = 0; i < count; ++i) {
    const float inL = inLeft[i];
    const float inR = inRight[i];
    // The line wrote both sides through `sides`, which cppcheck does not follow.
    // cppcheck-suppress uninitvar
    outLeft[i] = left[i] * wet[i] + inL * dry[i];
    // cppcheck-suppress uninitvar
    outRight[i] = right[i] * wet[i] + inR * dry[i];
  }
}

void CChorus::renderSampleBySample(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   int count) {
  const float c = smoothing_;
  for (int i = 0; i < count; ++i) {
    wet_ -= (wet_ - wetTarget_) * c;
    dry_ -= (dry_ - dryTarget_) * c;
    depth_ -= (depth_ - depthTarget_) * c;
    baseDelay_ -= (baseDelay_ - baseDelayTarget_) * c;

    const float inL = inLeft[i];
    const float inR = inRight[i];
    float h = (inL + inR) * 0.5f;
    if (std::fabs(h) < kSilence) h = 0.0f;
    line_.write(h);

    // The taps, summed without scaling.
    float l = line_.read(tap_[0] * baseDelay_ + offsetLeft_);
    float r = line_.read(tap_[0] * baseDelay_ + offsetRight_);
    if (type_ != kChorusOneTap) {
      l += line_.read(tap_[1] * baseDelay_ + offsetLeft_);
      r += line_.read(tap_[1] * baseDelay_ + offsetRight_);
    }
    if (type_ == kChorusThreeTaps) {
      l += line_.read(tap_[2] * baseDelay_ + offsetLeft_);
      r += line_.read(tap_[2] * baseDelay_ + offsetRight_);
    }

    // The factors of the next sample; an oscillator whose tap is unused stands still.
    if (type_ == kChorusThreeTaps) {
      lfo_[2].next();
      tap_[2] = lfo_[2].shape(depth_);
    }
    if (type_ != kChorusOneTap) {
      lfo_[1].next();
      tap_[1] = lfo_[1].shape(depth_);
    }
    lfo_[0].next();
    tap_[0] = lfo_[0].shape(depth_);

    outLeft[i] = l * wet_ + inL * dry_;
    outRight[i] = r * wet_ + inR * dry_;

    // Left and right move apart in opposite directions.
    const float t = lfo_[3].next();
    const float u = spreadDepth_ * kSpreadMsPerDepth;
    offsetLeft_ = (t + 1.0f) * u;
    offsetRight_ = u - u * t;
  }
}

void CChorus::clear() { line_.clear(); }

void CChorus::startNewSound() {
  wet_ = wetTarget_;
  dry_ = dryTarget_;
  depth_ = depthTarget_;
  baseDelay_ = baseDelayTarget_;
}

void CChorus::start() {
  wet_ = 0.0f;
  dry_ = 1.0f;
}

void CChorus::freeBuffers() {
  line_.freeBuffer();
  for (CChorusLfo& lfo : lfo_) lfo.freeTables();
  updateLengthNeeded(true);
}
