// Delivery of one voice's block: the waveforms read from the rings at the
// read position with their gain fades, the synchronisation events, the
// clearing of ring space behind the reader, and the dither of silent banks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

#include "engine/units/oscillator/OscillatorBank.h"

using lumo::engine::kBlockLength;
using lumo::engine::kHistoryLength;
using namespace lumo::engine::osc;

namespace {

// Calls body(ringIndex, blockIndex, length) for the one or two stretches of
// the ring that kBlockLength samples from first cover, so the loops inside
// run over plain arrays. Mostly the block does not wrap: that case is its
// own call, whose loops have a length known here.
template <typename Body>
void forRingSpans(int first, Body body) {
  first &= kRingMask;
  if (first + kBlockLength <= kRingSize) {
    body(first, 0, kBlockLength);
    return;
  }
  for (int done = 0; done < kBlockLength;) {
    const int at = (first + done) & kRingMask;
    const int span = std::min(kBlockLength - done, kRingSize - at);
    body(at, done, span);
    done += span;
  }
}

// Zeroes the block of the ring from first on. Zeroing is written as vector
// stores: a fill is turned into a string store, whose start-up alone takes
// longer than the block.
void clearRingBlock(float* ring, int first) {
  static_assert(kBlockLength % 4 == 0, "whole vectors per block");
  first &= kRingMask;
  if (first + kBlockLength <= kRingSize) {
    for (int i = 0; i < kBlockLength; i += 4) _mm_storeu_ps(ring + first + i, _mm_setzero_ps());
  } else {
    forRingSpans(first, [&](int at, int, int span) { std::fill_n(ring + at, span, 0.0f); });
  }
}

// Zeroes count floats as vector stores (a fill of a length known only at run
// time is a library call); the last vector may overlap the one before.
void zeroFloats(float* out, int count) {
  if (count < 4) {
    for (int i = 0; i < count; ++i) _mm_store_ss(out + i, _mm_setzero_ps());
    return;
  }
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm_storeu_ps(out + i, _mm_setzero_ps());
    _mm_storeu_ps(out + i + 4, _mm_setzero_ps());
  }
  if (i + 4 <= count) {
    _mm_storeu_ps(out + i, _mm_setzero_ps());
    i += 4;
  }
  if (i < count) _mm_storeu_ps(out + count - 4, _mm_setzero_ps());
}

// Copies the block of the ticks ring from first on, as vector moves (a copy
// of a length known only at run time is a library call).
void copyRingBlock(const int32_t* ring, int first, int32_t* out) {
  first &= kRingMask;
  if (first + kBlockLength <= kRingSize) {
    for (int i = 0; i < kBlockLength; i += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + first + i)));
    }
  } else {
    forRingSpans(first, [&](int at, int i, int span) { std::copy_n(ring + at, span, out + i); });
  }
}

// The history in front of a port's block is the end of the last block; its
// length is known here, so the copy is inline too.
template <typename T>
void keepHistory(T* block) {
  std::copy_n(block + kBlockLength - kHistoryLength, kHistoryLength, block - kHistoryLength);
}

}  // namespace

void COscillatorBank::writeVoiceOutput(Voice& v) {
  const int p = readPosition_;
  keepHistory(v.audioPort.samples);

  bool written = false;
  bool clearPulseRings = false;
  if (v.enabled[kTriangle]) {
    writeWave(v, kTriangle, v.triangle, 1.0f, false, 1e-37f, true);
    if (v.gain[kTriangle] == 0.0f && v.gainTarget[kTriangle] == 0.0f) trianglesChanged_ = true;  // faded out
    written = true;
    clearPulseRings = true;
  }
  if (v.enabled[kPulse]) {
    writeWave(v, kPulse, v.pulse, 1.0f, written, written ? 1e-37f : 1e-20f, false);
    written = true;
    clearPulseRings = true;
  }
  if (v.enabled[kSaw]) {
    writeWave(v, kSaw, v.saw, v.invertedSaw ? 1.0f : -1.0f, written, 1e-37f, true);
    written = true;
    v.sawWasOn = true;
  } else if (v.sawWasOn) {
    v.sawWasOn = false;
    std::fill_n(v.saw, kRingSize, 0.0f);
    v.sawZeroCount = 0;
  }
  if (written) ditherCountdown_ = 3;

  if (v.syncUsers > 0) {
    int32_t* events = v.syncPort.events;
    keepHistory(events);
    copyRingBlock(v.ticks, p, events);
    v.syncPort.frequency = v.frequency;
    v.syncPort.period = v.period;
  }

  if (clearPulseRings) {
    v.pulseWasOn = true;
    clearRingBlock(v.pulse, p - latency_);
    clearRingBlock(v.centred, p - latency_);
  } else if (v.pulseWasOn) {
    v.pulseWasOn = false;
    // Pulse and triangle just went quiet: what they left ahead of the reader
    // would otherwise be summed into their next start.
    std::fill_n(v.pulse, kRingSize, 0.0f);
    std::fill_n(v.centred, kRingSize, 0.0f);
  }
  if (!written) writeDither(v);
}

void COscillatorBank::writeWave(Voice& v, int waveform, const float* ring, float sign, bool add,
                                float flushBelow, bool zeroSawBehind) {
  const int p = readPosition_;
  float* out = v.audioPort.samples;
  float gain = v.gain[waveform];
  const float target = v.gainTarget[waveform];
  if (std::fabs(gain - target) <= 0.01f) {
    v.gain[waveform] = target;
    if (target == 0.0f) {
      if (!add) std::fill_n(out, kBlockLength, 0.0f);
    } else if (add) {
      forRingSpans(p, [&](int at, int i, int span) {
        for (int j = 0; j < span; ++j) out[i + j] += sign * ring[at + j];
      });
    } else {
      forRingSpans(p, [&](int at, int i, int span) {
        for (int j = 0; j < span; ++j) out[i + j] = sign * ring[at + j];
      });
    }
  } else {
    for (int i = 0; i < kBlockLength; ++i) {
      gain -= (gain - target) * gainCoefficient_;
      if (std::fabs(gain) < flushBelow) gain = 0.0f;
      const float s = sign * ring[(p + i) & kRingMask] * gain;
      out[i] = add ? out[i] + s : s;
    }
    v.gain[waveform] = gain;
  }
  if (zeroSawBehind) clearSawBehind(v, p - latency_);
}

// The saw ring's block from first on is zero from now on: zeroed at once, or
// added to the entries zeroed when the generator comes near (it reaches them
// two blocks on, and finds them in the cache then).
void COscillatorBank::clearSawBehind(Voice& v, int first) {
  if (!deferredSawClearsAllowed_) {
    clearRingBlock(v.saw, first);
    return;
  }
  first &= kRingMask;
  if (v.sawZeroCount > 0) {
    const int end = (v.sawZeroFrom + v.sawZeroCount) & kRingMask;
    if (v.sawZeroCount >= kBlockLength && ((end - kBlockLength) & kRingMask) == first) return;  // this block's, again
    if (end != first) zeroPendingSaw(v, v.sawZeroCount);  // not next to them: the entries stay one stretch
  }
  if (v.sawZeroCount == 0) v.sawZeroFrom = first;
  v.sawZeroCount += kBlockLength;
}

// Zeroes the pending saw entries that lie less than reach samples ahead of
// the reader (all of them if they reach round past it).
void COscillatorBank::zeroSawBefore(Voice& v, int reach) {
  if (v.sawZeroCount == 0) return;
  const int distance = (v.sawZeroFrom - readPosition_) & kRingMask;
  if (distance + v.sawZeroCount > kRingSize) {
    zeroPendingSaw(v, v.sawZeroCount);
  } else if (distance < reach) {
    zeroPendingSaw(v, std::min(v.sawZeroCount, reach - distance));
  }
}

// Zeroes the first count pending saw entries.
void COscillatorBank::zeroPendingSaw(Voice& v, int count) {
  v.sawZeroCount -= count;
  const int at = v.sawZeroFrom;
  v.sawZeroFrom = (at + count) & kRingMask;
  const int span = std::min(count, kRingSize - at);
  zeroFloats(v.saw + at, span);
  zeroFloats(v.saw, count - span);  // the rest, from the ring's start
}

void COscillatorBank::writeDither(Voice& v) {
  if (ditherCountdown_ <= 0) return;  // the block keeps its last content
  --ditherCountdown_;
  float* out = v.audioPort.samples;
  for (int i = 0; i < kBlockLength; ++i) out[i] = static_cast<float>(restart_.step() * 1e-20);
}
