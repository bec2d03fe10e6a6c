/*
 * Implements CLfo. init allocates a buffer holding history plus one block, and a sine table, then
 * resets the voices, settings and running state. setParam and the connect calls change settings
 * and per-voice inputs. render runs once per block and works only while getOutputPort users exist;
 * it averages the voices' rate and amount modulation, advances the phase by one block's cycles and
 * fills the block with one value. After the last user releases the port, the buffer is zeroed
 * once.
 */
#include "engine/units/lfo/Lfo.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"
#include "engine/dsp/MathConstants.h"

using lumo::engine::allocateArray;
using lumo::engine::kMaxVoices;
using lumo::engine::UnitDimensions;
using lumo::engine::unitDimensions;

namespace {

// This time constant is turned into a per-block smoothing coefficient in setSampleRate.
constexpr double kAmountTimeSeconds = 0.008;  // amount smoothing time constant
// The random generator starts at 0.1 (as single precision) with a gain just below 1.
constexpr double kRandomStart = double(0.1f);
constexpr double kRandomGain = 0.999999;

// A finite value limited to lo..hi; anything else becomes the fallback.
float limited(float value, float lo, float hi, float fallback) {
  // NaN and infinities take the fallback. setParam passes the current setting as fallback, so a
  // bad field leaves that setting unchanged.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

// A voice index out of range is folded onto the first or last voice, not rejected.
int clampVoice(int voice) { return std::clamp(voice, 0, kMaxVoices - 1); }

}  // namespace

int CLfo::init(const LfoMessage& setup, int mode, int sampleRate) {
  // Freeing first lets a repeated init release the old buffers, and a failed init leaves nothing
  // half allocated.
  freeBuffers();
  const UnitDimensions dimensions = unitDimensions(mode == kSetupFromMessage, setup);
  if (!dimensions.usable(1)) return 1;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  voiceCount_ = dimensions.voiceCount;

  buffer_ = allocateArray<float>(std::size_t(blockLength_ + historyLength_));
  // A given table is used only when its count is exactly kSineSize. waveValue reads one entry past
  // the period, so the table needs its guard entry.
  if (setup.sineTable != nullptr && setup.sineCount == kSineSize) {
    sine_ = setup.sineTable;
  } else {
    ownSine_ = allocateArray<float>(kSineSize + 1);
    if (ownSine_) {
      for (int j = 0; j < kSineSize; ++j) ownSine_[std::size_t(j)] = float(std::sin(2.0 * lumo::engine::kPi * j / kSineSize));
      // The guard entry repeats entry 0, so interpolation from the last index wraps back to the
      // start of the period.
      ownSine_[kSineSize] = ownSine_[0];
    }
    sine_ = ownSine_.get();
  }
  // If ownSine_ fails to allocate, sine_ is null, so this check covers both allocations.
  if (!buffer_ || sine_ == nullptr) {
    freeBuffers();
    return 1;
  }
  output_ = SignalPort{};
  output_.controlFlag = 1;
  output_.sharedFlag = 0;
  // The block starts past the history, so out[-1] in render is the last history sample.
  output_.samples = buffer_.get() + historyLength_;
  output_.historyLength = historyLength_;
  output_.blockLength = blockLength_;

  for (int v = 0; v < kMaxVoices; ++v) {
    rateInputs_[v] = Inputs{};
    amountInputs_[v] = Inputs{};
    active_[v] = false;
  }
  activeCount_ = 0;
  // Users counted before a re-init are forgotten; ports taken earlier must be taken again.
  users_ = 0;
  inUse_ = needsClear_ = false;
  setDefaults();
  // This must come after blockLength_ is set, because the amount coefficient depends on it.
  setSampleRate(float(sampleRate));
  return 0;
}

void CLfo::setDefaults() {
  wave_ = kWaveSine;
  freeRate_ = 0.1f;
  syncOn_ = 0;
  tempo_ = 120.0f;
  syncRatio_ = 1.0f;
  rate_ = freeRate_;
  startNewSound();
}

void CLfo::startNewSound() {
  phase_ = 0.0;
  random_.reset(kRandomStart, kRandomGain);
  held_ = 0.0f;
  holding_ = false;
  amount_ = 1.0f;
}

void CLfo::setSampleRate(float fs) {
  // NaN fails the comparison, so rates below 1 Hz, NaN and infinity are all ignored.
  if (!(fs >= 1.0f) || !std::isfinite(fs)) return;
  fs_ = fs;
  // Example: a block of 64 at 48000 Hz gives 1 - exp(-64 / 384) ≈ 0.154 of the remaining distance
  // per block.
  amountCoefficient_ = float(1.0 - std::exp(-double(blockLength_) / (kAmountTimeSeconds * fs)));
}

int CLfo::setParam(const LfoMessage& m, int id) {
  switch (id) {
    case kMsgSettings:
      wave_ = std::clamp(m.wave, int32_t(kWaveSine), int32_t(kWaveSampleHold));
      freeRate_ = limited(m.rate, kMinRateHz, kMaxRateHz, freeRate_);
      syncOn_ = m.syncOn != 0 ? 1 : 0;
      tempo_ = limited(m.tempo, kMinTempo, kMaxTempo, tempo_);
      syncRatio_ = limited(m.syncRatio, -kMaxSyncRatio, kMaxSyncRatio, syncRatio_);
      break;
    case kMsgVoiceState: {
      const int v = clampVoice(m.voice);
      const bool active = m.voiceState == VOICE_ACTIVE;
      // The count changes only on a real transition, so a repeated state message is not counted
      // twice.
      if (active != active_[v]) {
        active_[v] = active;
        activeCount_ += active ? 1 : -1;
      }
      break;
    }
    case kMsgVoiceCount:
      voiceCount_ = std::clamp(m.voiceCount, 1, kMaxVoices);
      break;
    default:
      break;
  }
  return 0;
}

int CLfo::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  // Unlike setParam, connecting refuses an out-of-range voice instead of clamping it.
  if (voice < 0 || voice >= kMaxVoices) return 1;
  if (kind == kInputRate) return rateInputs_[voice].connect(port, sourceId);
  if (kind == kInputAmount) return amountInputs_[voice].connect(port, sourceId);
  return 1;
}

void CLfo::disconnectInput(int kind, int voice, int sourceId) {
  if (voice < 0 || voice >= kMaxVoices) return;
  if (kind == kInputRate) rateInputs_[voice].disconnect(sourceId);
  if (kind == kInputAmount) amountInputs_[voice].disconnect(sourceId);
}

SignalPort* CLfo::getOutputPort() {
  // Without a buffer no user is counted.
  if (!buffer_) return nullptr;
  ++users_;
  inUse_ = true;
  // This makes the first render after the last release zero the buffer once.
  needsClear_ = true;
  return &output_;
}

void CLfo::releaseOutputPort() {
  // Extra releases leave the count at 0.
  if (--users_ <= 0) {
    users_ = 0;
    inUse_ = false;
  }
}

double CLfo::baseRate() const {
  double rate = freeRate_;
  if (syncOn_) {
    // A ratio of 0 or more counts cycles per beat, a negative one beats per cycle.
    const double beatsPerSecond = double(tempo_) / 60.0;
    // At 120 BPM (2 beats per second): a ratio of 2 gives 4 Hz, a ratio of -4 gives 0.5 Hz, and a
    // ratio of 0 gives 0, which is then raised to kMinRateHz.
    rate = syncRatio_ >= 0.0f ? double(syncRatio_) * beatsPerSecond : beatsPerSecond / -double(syncRatio_);
  }
  if (!(rate >= kMinRateHz)) return kMinRateHz;
  return std::min(rate, double(kMaxRateHz));
}

float CLfo::averageOf(const Inputs (&inputs)[kMaxVoices]) const {
  // Averaged over the active voices, at most voiceCount_. NaN becomes 0, and anything else is held
  // to -1..1.
  const float average = lumo::engine::averageOverVoices(inputs, voiceCount_, activeVoices());
  return limited(average, -kMaxModulation, kMaxModulation, 0.0f);
}

float CLfo::waveValue(bool newCycle) {
  const double p = phase_;
  switch (wave_) {
    case kWaveSine: {
      const double position = p * kSineSize;
      // phase_ stays below 1, so i is at most kSineSize - 1 and i + 1 reaches at most the guard
      // entry.
      const int i = std::clamp(int(position), 0, kSineSize - 1);
      const float f = float(position - i);
      return (1.0f - f) * sine_[i] + f * sine_[i + 1];
    }
    case kWaveSquare: return p < 0.5 ? 0.0f : 1.0f;
    case kWaveSawUp: return float(2.0 * p - 1.0);
    case kWaveSawDown: return float(1.0 - 2.0 * p);
    case kWaveTriangle: return float(p < 0.5 ? 1.0 - 4.0 * p : 4.0 * p - 3.0);
    case kWaveNoise: return float(random_.value());
    case kWaveSampleHold:
    default:
      // A new value is drawn when the phase wrapped this block, or on the first block after
      // startNewSound.
      if (newCycle || !holding_) {
        held_ = float(random_.value());
        holding_ = true;
      }
      return held_;
  }
}

void CLfo::render() {
  if (!buffer_) return;
  float* out = output_.samples;
  if (!inUse_) {
    if (needsClear_) {
      // Zeroes the history and the block together, from the buffer's start to the block's end.
      std::fill(buffer_.get(), out + blockLength_, 0.0f);
      needsClear_ = false;
    }
    return;
  }
  // The sequence is stepped on every rendered block whatever the wave, so the noise and
  // sample-and-hold values depend on how many blocks have run.
  random_.step();

  const float rateModulation = averageOf(rateInputs_);
  const float amountModulation = averageOf(amountInputs_);
  // Modulation 0.5 gives 10^1.5 ≈ 31.6, and -1 gives 0.001. Exactly 0 skips the pow.
  const float amountTarget = amountModulation == 0.0f ? 1.0f : std::pow(10.0f, 3.0f * amountModulation);
  amount_ -= (amount_ - amountTarget) * amountCoefficient_;
  if (std::fabs(amount_) < 1e-20f) amount_ = 0.0f;

  // A rate modulation of 0.5 gives 2^4, which is 16 times the base rate.
  rate_ = baseRate() * std::exp2(8.0 * double(rateModulation));  // 256^R
  // The phase advances by the cycles of one block and wraps once, whatever
  // their number.
  const double advanced = phase_ + rate_ * double(blockLength_) / double(fs_);
  const double cycles = std::floor(advanced);
  phase_ = std::clamp(advanced - cycles, 0.0, std::nextafter(1.0, 0.0));

  const float value = waveValue(cycles >= 1.0) * amount_;
  // Keeps the previous block's value in the last history sample before the block is overwritten.
  out[-1] = out[0];
  std::fill(out, out + blockLength_, value);
}

void CLfo::freeBuffers() {
  buffer_.reset();
  ownSine_.reset();
  sine_ = nullptr;
  output_ = SignalPort{};
  users_ = 0;
  inUse_ = needsClear_ = false;
}
