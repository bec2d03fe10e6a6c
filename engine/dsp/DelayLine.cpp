#include "engine/dsp/DelayLine.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/Allocation.h"

int32_t CDelayLine::lengthFor(float longestMs) {
  // At least three samples, the reach of a smoothed read.
  const double wanted = std::isfinite(longestMs) ? double(longestMs) * kSamplesPerMsSized : 0.0;
  return static_cast<int32_t>(std::clamp(wanted, 3.0, 1.0e7));
}

void CDelayLine::size(float sampleRate, float longestMs) {
  freeBuffer();
  length_ = lengthFor(longestMs);
  setSampleRate(sampleRate);
  mode_ = kReadSmoothed;
  restart();
}

int CDelayLine::init(float sampleRate, float longestMs) {
  size(sampleRate, longestMs);
  own_ = lumo::engine::allocateArray<float>(memoryLength());
  if (!own_) return 1;
  buffer_ = own_.get();
  return 0;
}

bool CDelayLine::attach(float* memory, std::size_t floats) {
  if (memory == nullptr || length_ <= 0 || floats < memoryLength()) return false;
  own_.reset();
  buffer_ = memory;
  restart();
  return true;
}

void CDelayLine::detach() {
  buffer_ = nullptr;
  own_.reset();
  restart();
}

void CDelayLine::restart() {
  next_ = newest_ = length_;
  mirror_ = 0;
  written_ = 0;
}

void CDelayLine::setSampleRate(float sampleRate) {
  samplesPerMs_ = (std::isfinite(sampleRate) && sampleRate > 0.0f) ? double(sampleRate) / 1000.0 : 44.1;
}

void CDelayLine::freeBuffer() {
  detach();
  length_ = newest_ = next_ = mirror_ = written_ = 0;
}

float CDelayLine::read(float delayMs) const {
  if (!buffer_) return 0.0f;
  // In double, so that whole milliseconds land on whole samples (500 ms at
  // 44.1 kHz is 22050 samples, not 22049.998).
  double d = double(delayMs) * samplesPerMs_;
  if (!(d > 0.0)) d = 0.0;  // negative, or not a number
  d = std::min(d, double(longestReadableDelay()));
  const auto i = static_cast<int32_t>(d);
  if (mode_ == kReadWhole) return sampleAgo(i);
  const auto f = static_cast<float>(d - double(i));
  return (f * f - f - 0.5f) * sampleAgo(i + 1) - 0.5f * (1.0f - f) * (1.0f - f) * sampleAgo(i) -
         0.5f * f * f * sampleAgo(i + 2);
}
