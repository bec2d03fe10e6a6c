#include "engine/units/chorus/ChorusLfo.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/dsp/Allocation.h"

namespace {

// E[i] = 4^((2i - 8190) / 8190): 0.25 at 0, 1 at 4095, 4 at 8190.
const float* exponentTable() {
  static const std::array<float, CChorusLfo::kTableSize> table = [] {
    std::array<float, CChorusLfo::kTableSize> e{};
    for (int i = 0; i < CChorusLfo::kTableSize; ++i)
      e[std::size_t(i)] = static_cast<float>(
          std::pow(4.0, double(2 * i - CChorusLfo::kExponentTop) / double(CChorusLfo::kExponentTop)));
    return e;
  }();
  return table.data();
}

}  // namespace

int CChorusLfo::init(const float* sineTable, float sampleRate, int32_t samplesPerCall) {
  exponent_ = exponentTable();
  ownSine_.reset();
  sine_ = sineTable;
  if (sine_ == nullptr) {
    ownSine_ = lumo::engine::allocateArray<float>(kTableSize + 1);
    if (!ownSine_) return 1;
    for (int k = 0; k <= kTableSize; ++k)
      ownSine_[k] = static_cast<float>(std::sin(2.0 * M_PI * double(k % kTableSize) / kTableSize));
    sine_ = ownSine_.get();
  }
  samplesPerCall_ = std::max<int32_t>(samplesPerCall, 1);
  setSampleRate(sampleRate);
  rate_ = 0.1f;
  phase_ = 0.0;
  last_ = 0.0f;
  return 0;
}

void CChorusLfo::setSampleRate(float sampleRate) {
  sampleRate_ = (std::isfinite(sampleRate) && sampleRate > 0.0f) ? sampleRate : 44100.0f;
  timeStep_ = double(samplesPerCall_) / double(sampleRate_);
}

void CChorusLfo::setRate(float hz) { rate_ = hz > kMinRate ? std::min(hz, kMaxRate) : kMinRate; }

float CChorusLfo::next() {
  // One step is less than a period at every allowed rate; floor keeps the
  // phase in the table all the same.
  phase_ += double(kTableSize) * timeStep_ * double(rate_);
  phase_ -= double(kTableSize) * std::floor(phase_ / double(kTableSize));
  if (!(phase_ < double(kTableSize))) phase_ = 0.0;  // rounding up to the period itself
  const auto n = static_cast<int>(phase_);
  const auto f = static_cast<float>(phase_ - double(n));
  last_ = sine_[n] + f * (sine_[n + 1] - sine_[n]);
  return last_;
}

void CChorusLfo::nextBlock(float* values, int count) {
  const double step = double(kTableSize) * timeStep_ * double(rate_);
  const double period = double(kTableSize);
  double phase = phase_;
  for (int i = 0; i < count; ++i) {
    phase += step;
    // As in next(): below a period the floor is 0 and takes nothing off.
    if (phase >= period) phase -= period * std::floor(phase / period);
    if (!(phase < period)) phase = 0.0;
    const auto n = static_cast<int>(phase);
    const auto f = static_cast<float>(phase - double(n));
    values[i] = sine_[n] + f * (sine_[n + 1] - sine_[n]);
  }
  phase_ = phase;
  if (count > 0) last_ = values[count - 1];
}

void CChorusLfo::freeTables() {
  ownSine_.reset();
  sine_ = nullptr;
}
