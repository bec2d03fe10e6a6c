/*
 * Works out each voice's stereo position for every sample of a block. Sources are wired into up to
 * six slots per voice. Each render visits only the voices whose bit is set in active_. For each,
 * it sums the sign-keeping squares of every slot's first sample into an offset clamped to ±0.5. It
 * then ramps the positions from last block's offset toward the new one, around the centre 0.5.
 * Idle voices keep whatever positions they last had.
 */
#include "engine/units/panner/VoicePanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {
// Positions are 0.5 plus an offset that lies between two clamped offsets, so they stay within
// 0.0..1.0.
constexpr float kMaxOffset = 0.5f;
constexpr float kRampStep = 0.022727273f;  // 1 / 44
}  // namespace

CVoicePanner::CVoicePanner() {
  std::fill(std::begin(states_), std::end(states_), VOICE_IDLE);
  for (Voice& voice : voices_) std::fill(std::begin(voice.positions), std::end(voice.positions), 0.5f);
}

// A sourceId already wired returns 0 without taking a second slot. Only the port's samples pointer
// is kept, and render reads it every block.
int CVoicePanner::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  if (port == nullptr || port->samples == nullptr || !validVoice(voice)) return 1;
  Voice& target = voices_[voice];
  // Only filled slots count: an empty slot must not pass for source 0.
  for (const Slot& slot : target.slots) {
    if (slot.samples != nullptr && slot.sourceId == sourceId) return 0;
  }
  for (Slot& slot : target.slots) {
    if (slot.samples == nullptr) {
      slot.samples = port->samples;
      slot.sourceId = sourceId;
      ++target.wired;
      return 0;
    }
  }
  return 1;
}

// Only the first matching filled slot is freed. An unknown id changes nothing, so wired never
// drops below the filled slots.
void CVoicePanner::disconnectInput(int kind, int voice, int sourceId) {
  if (!validVoice(voice)) return;
  for (Slot& slot : voices_[voice].slots) {
    if (slot.samples != nullptr && slot.sourceId == sourceId) {
      slot = Slot{};
      --voices_[voice].wired;
      return;
    }
  }
}


int32_t CVoicePanner::voiceState(int voice) const {
  return validVoice(voice) ? states_[voice] : VOICE_IDLE;
}

const float* CVoicePanner::positions(int voice) const {
  return voices_[validVoice(voice) ? voice : 0].positions;
}

// Example: slots reading 0.6 and -0.2 give 0.36 - 0.04 = 0.32, inside the clamp.
float CVoicePanner::offsetOf(const Voice& voice) {
  if (voice.wired == 0) return 0.0f;
  float q = 0.0f;
  for (const Slot& slot : voice.slots) {
    if (slot.samples != nullptr) {
      const float u = slot.samples[0];
      q += u * std::fabs(u);  // sign(u) * u^2
    }
  }
  // An infinite sum still clamps to ±0.5; only NaN (for instance +inf plus -inf) falls back to the
  // centre.
  if (std::isnan(q)) return 0.0f;  // a broken source leaves the voice centred
  return std::clamp(q, -kMaxOffset, kMaxOffset);
}

void CVoicePanner::render() {
  for (uint32_t todo = active_; todo != 0; todo &= todo - 1) {
    Voice& voice = voices_[__builtin_ctz(todo)];
    const float q = offsetOf(voice);
    // Example: a previous offset of 0 and q = 0.32 give a step of about 0.00727. Positions run
    // from 0.5 to about 0.813, and the next block starts at 0.82.
    const float step = (q - voice.previousOffset) * kRampStep;
    float p = voice.previousOffset;
    if (step == 0.0f) {
      // Adding a zero step leaves p as it is: every position is the same,
      // with no chain of additions to wait for, and often the same as last block.
      const float position = p + 0.5f;
      // The 44 stores are skipped when the array already holds exactly this value.
      if (!voice.steady || std::memcmp(&voice.steadyPosition, &position, sizeof position) != 0) {
        std::fill(std::begin(voice.positions), std::end(voice.positions), position);
        voice.steady = true;
        voice.steadyPosition = position;
      }
    } else {
      // A ramp leaves unequal positions, so the next steady block must rewrite them.
      voice.steady = false;
      for (float& position : voice.positions) {
        position = p + 0.5f;
        p += step;
      }
    }
    voice.previousOffset = q;
  }
}
