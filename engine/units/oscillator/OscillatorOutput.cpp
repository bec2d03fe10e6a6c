// Delivery of one voice's block: the waveforms read from the rings at the
// read position with their gain fades, the synchronisation events, the
// clearing of ring space behind the reader, and the dither of silent banks.

#include <algorithm>
#include <cmath>

#include "engine/units/oscillator/OscillatorBank.h"

using lumo::engine::kBlockLength;
using namespace lumo::engine::osc;

namespace {

// Calls body(ringIndex, blockIndex, length) for the one or two stretches of
// the ring that kBlockLength samples from first cover, so the loops inside
// run over plain arrays.
template <typename Body>
void forRingSpans(int first, Body body) {
  for (int done = 0; done < kBlockLength;) {
    const int at = (first + done) & kRingMask;
    const int span = std::min(kBlockLength - done, kRingSize - at);
    body(at, done, span);
    done += span;
  }
}

}  // namespace

void COscillatorBank::writeVoiceOutput(Voice& v) {
  const int p = readPosition_;
  float* out = v.audioPort.samples;
  std::copy_n(out + kBlockLength - historyLength_, historyLength_, out - historyLength_);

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
  }
  if (written) ditherCountdown_ = 3;

  if (v.syncUsers > 0) {
    int32_t* events = v.syncPort.events;
    std::copy_n(events + kBlockLength - historyLength_, historyLength_, events - historyLength_);
    forRingSpans(p, [&](int at, int i, int span) { std::copy_n(v.ticks + at, span, events + i); });
    v.syncPort.frequency = v.frequency;
    v.syncPort.period = v.period;
  }

  if (clearPulseRings) {
    v.pulseWasOn = true;
    forRingSpans(p - latency_, [&](int at, int, int span) {
      std::fill_n(v.pulse + at, span, 0.0f);
      std::fill_n(v.centred + at, span, 0.0f);
    });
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
  if (zeroSawBehind) {
    forRingSpans(p - latency_, [&](int at, int, int span) { std::fill_n(v.saw + at, span, 0.0f); });
  }
}

void COscillatorBank::writeDither(Voice& v) {
  if (ditherCountdown_ <= 0) return;  // the block keeps its last content
  --ditherCountdown_;
  float* out = v.audioPort.samples;
  for (int i = 0; i < kBlockLength; ++i) out[i] = static_cast<float>(restart_.step() * 1e-20);
}
