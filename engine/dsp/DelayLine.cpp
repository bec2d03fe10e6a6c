// GCC 12 takes the pass-through values the AVX-512 intrinsics leave
// undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/dsp/DelayLine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <immintrin.h>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/DelayLineWidest.h"

namespace {
constexpr double kLongestLine = 1.0e7;  // samples
}  // namespace

void CDelayLine::setReach() {
  // A read at the longest delay takes the sample that many back, and a
  // smoothed one the two before it too: the line holds them all, so the
  // longest delay comes back on its own sample (whole samples plus one).
  const double perMs = std::max(samplesPerMs_, kSamplesPerMsReached);
  const double wanted = std::isfinite(longestMs_) ? double(longestMs_) * perMs : 0.0;
  longestDelay_ = static_cast<int32_t>(std::clamp(wanted, 0.0, kLongestLine - kSpanOfRead));
  reach_ = longestDelay_ + kSpanOfRead;
}

void CDelayLine::size(float sampleRate, float longestMs) {
  freeBuffer();
  longestMs_ = longestMs;
  setSampleRate(sampleRate);
  mode_ = kReadSmoothed;
  restart();
}

int CDelayLine::init(float sampleRate, float longestMs) {
  size(sampleRate, longestMs);
  own_ = lumo::engine::allocateArray<float>(memoryLengthFor(reach_));
  if (!own_) return 1;
  buffer_ = own_.get();
  length_ = reach_;
  restart();
  return 0;
}

bool CDelayLine::attach(float* memory, std::size_t floats) {
  const std::size_t samples = std::min(floats / 2, std::size_t(kLongestLine));
  if (memory == nullptr || samples < 3) return false;
  own_.reset();
  buffer_ = memory;
  length_ = int32_t(samples);
  restart();
  return true;
}

bool CDelayLine::moveTo(float* memory, std::size_t floats) {
  const std::size_t samples = std::min(floats / 2, std::size_t(kLongestLine));
  if (memory == nullptr || samples < 3) return false;
  const auto length = int32_t(samples);
  const int32_t keep = buffer_ != nullptr ? std::min(written_, length) : 0;
  // The newest `keep` samples lie in one run ending at the newest; they go,
  // oldest first, to the start of the new upper half and of its mirror.
  if (keep > 0) {
    const float* from = buffer_ + (newest_ - (keep - 1));
    std::copy(from, from + keep, memory + length);
    std::copy(from, from + keep, memory);
  }
  own_.reset();
  buffer_ = memory;
  length_ = length;
  restart();
  if (keep > 0) {
    newest_ = length + keep - 1;
    next_ = newest_ + 1;
    mirror_ = keep;
    if (next_ == 2 * length) {
      next_ = length;
      mirror_ = 0;
    }
    written_ = keep;
  }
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
  setReach();
}

int32_t CDelayLine::lengthToRead(float delayMs) const {
  float unused = 0.0f;
  return wholeSamples(delayMs, unused) + (mode_ == kReadWhole ? 1 : 3);
}

void CDelayLine::freeBuffer() {
  detach();
  length_ = newest_ = next_ = mirror_ = written_ = 0;
}

namespace {

using SmoothedReads = CDelayLine::DirectReads;

// Read i of one tap, with the arithmetic of CDelayLine::read().
inline float tapRead(const SmoothedReads& r, float delayMs, int i) {
  double d = double(delayMs) * r.samplesPerMs;
  d = d > 0.0 ? d : 0.0;  // negative, or not a number
  d = d < r.longest ? d : r.longest;
  const auto n = static_cast<int32_t>(d);
  const auto f = static_cast<float>(d - double(n));
  int32_t at = r.firstNewest + i;
  at -= at >= 2 * r.length ? r.length : 0;  // the newest sample, in the upper half
  at -= n;
  return (f * f - f - 0.5f) * r.buffer[at - 1] - 0.5f * (1.0f - f) * (1.0f - f) * r.buffer[at] -
         0.5f * f * f * r.buffer[at - 2];
}

// One tap's reads into sum (the first tap sets it, the others add).
void addTapReadsNarrow(const SmoothedReads& r, const float* delaysMs, float* sum, int count, bool first) {
  for (int i = 0; i < count; ++i) {
    const float v = tapRead(r, delaysMs[i], i);
    sum[i] = first ? v : sum[i] + v;
  }
}

// Reads i..i + 7 of one tap, with the positions, fractions and splines of
// the eight at once; each read's samples are fetched in one load (a vector
// gather is slower). Each lane takes the scalar operations in the scalar
// order, without fused multiply-adds, so the reads are equal bit for bit.
__attribute__((target("avx2"), always_inline)) inline __m256 eightTapReads(const SmoothedReads& r, const float* delaysMs,
                                                                            int i) {
  const __m256d perMs = _mm256_set1_pd(r.samplesPerMs);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d longest = _mm256_set1_pd(r.longest);
  const __m256i length = _mm256_set1_epi32(r.length);
  const __m256i upperEnd = _mm256_set1_epi32(2 * r.length - 1);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 unit = _mm256_set1_ps(1.0f);
  const __m256 ms = _mm256_loadu_ps(delaysMs + i);
  __m256d dLow = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(ms)), perMs);
  __m256d dHigh = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(ms, 1)), perMs);
  // max and min give their second operand for a not-a-number: 0, as the scalar test does.
  dLow = _mm256_min_pd(_mm256_max_pd(dLow, zero), longest);
  dHigh = _mm256_min_pd(_mm256_max_pd(dHigh, zero), longest);
  const __m128i nLow = _mm256_cvttpd_epi32(dLow);
  const __m128i nHigh = _mm256_cvttpd_epi32(dHigh);
  const __m128 fLow = _mm256_cvtpd_ps(_mm256_sub_pd(dLow, _mm256_cvtepi32_pd(nLow)));
  const __m128 fHigh = _mm256_cvtpd_ps(_mm256_sub_pd(dHigh, _mm256_cvtepi32_pd(nHigh)));
  const __m256i n = _mm256_set_m128i(nHigh, nLow);
  const __m256 f = _mm256_set_m128(fHigh, fLow);
  __m256i at = _mm256_add_epi32(_mm256_set1_epi32(r.firstNewest + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  at = _mm256_sub_epi32(at, _mm256_and_si256(_mm256_cmpgt_epi32(at, upperEnd), length));  // into the upper half
  at = _mm256_sub_epi32(at, n);
  alignas(32) int32_t ats[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ats), at);
  // Each lane's three samples lie side by side: one load of the four floats
  // p[-3]..p[0] holds them (p[-3] lies in the line: a read reaches at most
  // length - 3 samples back from the upper half), transposed four lanes at
  // a time.
  __m128 quads[8];
  for (int k = 0; k < 8; ++k) quads[k] = _mm_loadu_ps(r.buffer + ats[k] - 3);
  __m128 low0 = quads[0], low1 = quads[1], low2 = quads[2], low3 = quads[3];
  __m128 high0 = quads[4], high1 = quads[5], high2 = quads[6], high3 = quads[7];
  _MM_TRANSPOSE4_PS(low0, low1, low2, low3);
  _MM_TRANSPOSE4_PS(high0, high1, high2, high3);
  const __m256 v2 = _mm256_set_m128(high1, low1);  // p[-2]
  const __m256 v1 = _mm256_set_m128(high2, low2);  // p[-1]
  const __m256 v0 = _mm256_set_m128(high3, low3);  // p[0]
  const __m256 g = _mm256_sub_ps(unit, f);
  const __m256 a = _mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(f, f), f), half), v1);
  const __m256 b = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(half, g), g), v0);
  const __m256 c = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(half, f), f), v2);
  return _mm256_sub_ps(_mm256_sub_ps(a, b), c);
}

// addTapReadsNarrow eight reads at a time.
__attribute__((target("avx2"))) void addTapReadsWide(const SmoothedReads& r, const float* delaysMs, float* sum,
                                                     int count, bool first) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 v = eightTapReads(r, delaysMs, i);
    _mm256_storeu_ps(sum + i, first ? v : _mm256_add_ps(_mm256_loadu_ps(sum + i), v));
  }
  if (i == count) return;
  if (count < 8) {
    for (; i < count; ++i) {
      const float v = tapRead(r, delaysMs[i], i);
      sum[i] = first ? v : sum[i] + v;
    }
    return;
  }
  // The last reads: the eight that end the block, of which only those not
  // yet done are stored.
  const int last = count - 8;
  const __m256i notDone =
      _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(i - last - 1));
  const __m256 v = eightTapReads(r, delaysMs, last);
  _mm256_maskstore_ps(sum + last, notDone, first ? v : _mm256_add_ps(_mm256_loadu_ps(sum + last), v));
}

// The summed reads of a group's taps, sixteen samples at a time: the taps'
// reads of the same samples side by side, summed in registers in tap order.
__attribute__((target("arch=x86-64-v4"))) void sumTapReadsWidest(const SmoothedReads& r, const float* const* delaysMs,
                                                                 int taps, float* sum, int count) {
  using namespace lumo::engine::widest;
  const LineReads line = lineReads(r);
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = lanesFrom(i, count);
    const __m512i newest = newestOf(line, i);
    __m512 v = sixteenReads(line, _mm512_maskz_loadu_ps(lanes, delaysMs[0] + i), newest, lanes);
    for (int t = 1; t < taps; ++t)
      v = _mm512_add_ps(v, sixteenReads(line, _mm512_maskz_loadu_ps(lanes, delaysMs[t] + i), newest, lanes));
    _mm512_mask_storeu_ps(sum + i, lanes, v);
  }
}

// Taken while the library's statics start, so the processor's features are looked up first.
const bool kWideReads = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
const bool kWidestReads = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
         __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
}();
std::atomic<bool> widestReadsAllowed{true};

// The largest of arrays x count delays, +0 when none is larger. Running
// maxima, eight side by side in two vectors (_mm_max_ps(d, m) is d > m ? d :
// m) and one for what is left past whole eights: the largest delay is the
// same in any order (not-a-number and -0 never replace one, each starting at
// +0).
float longestDelay(const float* const* delaysMs, int arrays, int count) {
  __m128 longestLow = _mm_setzero_ps(), longestHigh = _mm_setzero_ps();
  float longestMs = 0.0f;
  for (int t = 0; t < arrays; ++t) {
    const float* d = delaysMs[t];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      longestLow = _mm_max_ps(_mm_loadu_ps(d + i), longestLow);
      longestHigh = _mm_max_ps(_mm_loadu_ps(d + i + 4), longestHigh);
    }
    for (; i < count; ++i) longestMs = d[i] > longestMs ? d[i] : longestMs;
  }
  alignas(16) float longest[8];
  _mm_store_ps(longest, longestLow);
  _mm_store_ps(longest + 4, longestHigh);
  for (float ms : longest) longestMs = ms > longestMs ? ms : longestMs;
  return longestMs;
}

// longestDelay sixteen at a time, what is left past whole sixteens masked
// (as +0).
__attribute__((target("arch=x86-64-v4"))) float longestDelayWidest(const float* const* delaysMs, int arrays,
                                                                   int count) {
  __m512 longest = _mm512_setzero_ps();
  for (int t = 0; t < arrays; ++t)
    for (int i = 0; i < count; i += 16) {
      const __mmask16 lanes = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
      longest = _mm512_max_ps(_mm512_maskz_loadu_ps(lanes, delaysMs[t] + i), longest);
    }
  alignas(64) float lanes[16];
  _mm512_store_ps(lanes, longest);
  float longestMs = 0.0f;
  for (float ms : lanes) longestMs = ms > longestMs ? ms : longestMs;
  return longestMs;
}

// The sum of a group's `taps` reads at delaysMs[0..taps), in tap order.
void sumSmoothedReads(const SmoothedReads& r, const float* const* delaysMs, int taps, float* sum, int count) {
  if (CDelayLine::widestReads()) {
    sumTapReadsWidest(r, delaysMs, taps, sum, count);
    return;
  }
  for (int t = 0; t < taps; ++t) {
    if (kWideReads)
      addTapReadsWide(r, delaysMs[t], sum, count, t == 0);
    else
      addTapReadsNarrow(r, delaysMs[t], sum, count, t == 0);
  }
}

}  // namespace

void CDelayLine::allowWidestReads(bool allowed) { widestReadsAllowed.store(allowed, std::memory_order_relaxed); }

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

void CDelayLine::writeAndReadSmoothed(const float* in, const float* const* delaysMs, int taps, float* const* sums,
                                      int groups, int count) {
  // The furthest sample any read of the block reaches.
  const float longestMs = widestReads() ? longestDelayWidest(delaysMs, taps * groups, count)
                              : longestDelay(delaysMs, taps * groups, count);
  DirectReads reads{};
  if (taps <= 0 || !writeForDirectReads(in, count, longestMs, reads)) {
    for (int i = 0; i < count; ++i) {
      write(in[i]);
      for (int g = 0; g < groups; ++g) {
        const float* const* d = delaysMs + g * taps;
        float s = read(d[0][i]);
        for (int t = 1; t < taps; ++t) s += read(d[t][i]);
        sums[g][i] = s;
      }
    }
    return;
  }
  for (int g = 0; g < groups; ++g)
    sumSmoothedReads(reads, delaysMs + g * taps, taps, sums[g], count);
}

bool CDelayLine::writeForDirectReads(const float* in, int count, float longestMs, DirectReads& reads) {
  float unused = 0.0f;
  const int32_t furthest = wholeSamples(longestMs, unused) + 2;
  // Every read finds samples written since the last clear, and none of them
  // is overwritten by a later write of the block.
  const bool direct = buffer_ != nullptr && mode_ == kReadSmoothed && count > 0 && furthest < written_ + 1 &&
                      furthest <= length_ - count;
  if (!direct) return false;
  reads = DirectReads{buffer_, next_, length_, samplesPerMs_, double(longestReadableDelay())};
  writeBlock(in, count);
  return true;
}

bool CDelayLine::widestReads() { return kWidestReads && widestReadsAllowed.load(std::memory_order_relaxed); }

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

const float* CDelayLine::readWholeAhead(int32_t samplesBack, float* scratch, int count) const {
  if (buffer_ == nullptr || mode_ != kReadWhole || count <= 0) return nullptr;
  const int32_t n = samplesBack;
  if (n < count - 1) return nullptr;
  // Read i takes the sample n before the newest one then, next_ - 1 + i, or
  // silence while that is not written since the last clear (n >= written_ +
  // i) or lies beyond what the line holds. The samples read lie in one run,
  // which never leaves the mirrored buffer (n >= count - 1 keeps its end
  // before next_, n < length_ its start at 0 or after).
  const int silent = n >= length_ ? count : std::clamp(n - written_ + 1, 0, count);
  const float* from = buffer_ + (next_ - 1 - n);
  if (silent == 0) return from;
  std::fill(scratch, scratch + silent, 0.0f);
  std::copy(from + silent, from + count, scratch + silent);
  return scratch;
}
