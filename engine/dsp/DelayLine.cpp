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

int32_t CDelayLine::wholeSamples(float delayMs, float& fraction) const {
  // In double, so that whole milliseconds land on whole samples (500 ms at
  // 44.1 kHz is 22050 samples, not 22049.998).
  double d = double(delayMs) * samplesPerMs_;
  if (!(d > 0.0)) d = 0.0;  // negative, or not a number
  d = std::min(d, double(longestReadableDelay()));
  const auto i = static_cast<int32_t>(d);
  fraction = static_cast<float>(d - double(i));
  return i;
}

float CDelayLine::read(float delayMs) const {
  if (!buffer_) return 0.0f;
  float f = 0.0f;
  const int32_t i = wholeSamples(delayMs, f);
  if (mode_ == kReadWhole) return sampleAgo(i);
  return spline(f, sampleAgo(i), sampleAgo(i + 1), sampleAgo(i + 2));
}

void CDelayLine::writeAndReadSmoothed(const float* in, const float* const* delaysMs, int taps, float* sum,
                                      int count) {
  // The furthest sample any read of the block reaches.
  float longestMs = 0.0f;
  for (int t = 0; t < taps; ++t)
    for (int i = 0; i < count; ++i) longestMs = delaysMs[t][i] > longestMs ? delaysMs[t][i] : longestMs;
  float unused = 0.0f;
  const int32_t reach = wholeSamples(longestMs, unused) + 2;
  // Every read finds samples written since the last clear, and none of them
  // is overwritten by a later write of the block.
  const bool direct = buffer_ != nullptr && mode_ == kReadSmoothed && taps > 0 && count > 0 && reach < written_ + 1 &&
                      reach <= length_ - count;
  if (!direct) {
    for (int i = 0; i < count; ++i) {
      write(in[i]);
      float s = read(delaysMs[0][i]);
      for (int t = 1; t < taps; ++t) s += read(delaysMs[t][i]);
      sum[i] = s;
    }
    return;
  }
  int32_t newest = next_;  // where write i goes, and so the newest sample for read i
  writeBlock(in, count);
  for (int i = 0; i < count; ++i, ++newest) {
    if (newest == 2 * length_) newest = length_;
    const float* now = buffer_ + newest;
    float s = 0.0f;
    for (int t = 0; t < taps; ++t) {
      float f = 0.0f;
      const int32_t n = wholeSamples(delaysMs[t][i], f);
      const float r = spline(f, now[-n], now[-n - 1], now[-n - 2]);
      s = t == 0 ? r : s + r;
    }
    sum[i] = s;
  }
}

void CDelayLine::writeBlock(const float* in, int count) {
  if (buffer_ == nullptr) return;
  while (count > 0) {
    const int run = std::min(count, 2 * length_ - next_);
    std::copy(in, in + run, buffer_ + next_);
    std::copy(in, in + run, buffer_ + mirror_);
    newest_ = next_ + run - 1;
    next_ += run;
    mirror_ += run;
    if (next_ == 2 * length_) {
      next_ = length_;
      mirror_ = 0;
    }
    written_ = std::min(written_ + run, length_);
    in += run;
    count -= run;
  }
}

bool CDelayLine::readWholeAhead(float delayMs, float* out, int count) const {
  if (buffer_ == nullptr || mode_ != kReadWhole || count <= 0) return false;
  float unused = 0.0f;
  const int32_t n = wholeSamples(delayMs, unused);
  if (n < count - 1 || n >= written_) return false;
  // Read i takes the sample n before the newest one then, next_ - 1 + i: one
  // run, which never leaves the mirrored buffer (n >= count - 1 keeps its end
  // before next_, n < length_ its start at 0 or after).
  const float* from = buffer_ + (next_ - 1 - n);
  std::copy(from, from + count, out);
  return true;
}
