/*
 * Checks that each float field a message type reads is finite, so the caller can refuse the whole
 * message. Each type code maps to a bit mask of FloatField bits, built at compile time into a
 * 512-entry array from kFloatFieldsByType. messageFloatsAreFinite looks up the mask and checks the
 * envelope array when F_ENVELOPE is set. It then tests the remaining bits lowest first, reading
 * each bit's field through singleField. A type code in range but absent from the list gets mask 0
 * and passes.
 */
#include "engine/core/MessageFields.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// One bit per float field, so all of a type's fields fit in one mask; F_ENVELOPE stands for a
// whole array, every other bit for a single float.
enum FloatField : uint32_t {
  F_SAMPLE_RATE = 1u << 0,
  F_ENVELOPE = 1u << 1,
  F_PULSE_WIDTH = 1u << 2,
  F_VALUE = 1u << 3,
  F_EMPHASIS = 1u << 4,
  F_CUTOFF = 1u << 5,
  F_PITCH_WHEEL = 1u << 6,
  F_MOD_WHEEL = 1u << 7,
  F_PRESSURE = 1u << 8,
  F_MIX_MODULATION = 1u << 9,
  F_GLIDE_TIME = 1u << 10,
  F_LEVEL = 1u << 11,
  F_AMOUNT = 1u << 12,
  F_AMOUNT2 = 1u << 13,
  F_MIX = 1u << 14,
  F_RATE = 1u << 15,
  F_TEMPO = 1u << 16,
  F_SYNC_RATIO = 1u << 17,
  F_TIME_MS = 1u << 18,
};

struct TypeFields {
  int32_t type;
  uint32_t fields;
};

// Types that read no float field are absent.
constexpr TypeFields kFloatFieldsByType[] = {
    {MSG_SAMPLE_RATE, F_SAMPLE_RATE},
    {MSG_FILTER_VOICE, F_CUTOFF | F_EMPHASIS},
    {MSG_VCO1_FINE, F_VALUE},
    {MSG_VCO2_FINE, F_VALUE},
    {MSG_VCO3_FINE, F_VALUE},
    {MSG_VCO1_WAVE, F_PULSE_WIDTH},
    {MSG_VCO2_WAVE, F_PULSE_WIDTH},
    {MSG_VCO3_WAVE, F_PULSE_WIDTH},
    {MSG_VOICE_SWITCHES, F_MIX_MODULATION},
    {MSG_FILTER_AMOUNT, F_AMOUNT},
    {MSG_VOLUME, F_LEVEL},
    {MSG_AMP_PARAM_A, F_AMOUNT},
    {MSG_AMP_PARAM_B, F_AMOUNT | F_AMOUNT2},
    {MSG_MOD_AMOUNT, F_LEVEL},
    {MSG_GLIDE, F_GLIDE_TIME},
    {MSG_ENVELOPE, F_ENVELOPE},
    {MSG_KEYBOARD_FOLLOW, F_AMOUNT},
    {MSG_CHORUS, F_AMOUNT | F_RATE | F_MIX},
    {MSG_AFTERTOUCH, F_PRESSURE},
    {MSG_MOD_WHEEL, F_MOD_WHEEL},
    {MSG_PITCH_WHEEL, F_PITCH_WHEEL},
    {MSG_MIXER_LEVEL, F_LEVEL},
    {MSG_ARPEGGIATOR, F_TEMPO | F_SYNC_RATIO | F_TIME_MS},
    {MSG_PITCH_BEND, F_PITCH_WHEEL},
    {MSG_VOICE_DETUNE, F_VALUE},
    {MSG_TUNE, F_VALUE},
    {MSG_LFO, F_RATE | F_TEMPO | F_SYNC_RATIO},
    {MSG_DELAY, F_AMOUNT},
    {MSG_DELAY_RIGHT, F_TEMPO | F_SYNC_RATIO | F_TIME_MS | F_LEVEL},
    {MSG_DELAY_LEFT, F_TEMPO | F_SYNC_RATIO | F_TIME_MS | F_LEVEL},
    {MSG_DRIFT, F_VALUE},
    {MSG_EXPRESSION_PEDAL, F_MOD_WHEEL},
};

// Every message type code lies below this.
constexpr int32_t kTypeLimit = 512;

// The fields of each type, found by its code: every message passes here, on
// the render thread too.
constexpr std::array<uint32_t, kTypeLimit> fieldsByType() {
  std::array<uint32_t, kTypeLimit> fields{};
  // If a type is listed twice, its later mask wins. A code outside 0..511 would stop compilation,
  // because an out-of-range write is not allowed in constant evaluation.
  for (const TypeFields& entry : kFloatFieldsByType) fields[std::size_t(entry.type)] = entry.fields;
  return fields;
}
constexpr std::array<uint32_t, kTypeLimit> kFieldsByType = fieldsByType();

// The single float field of one bit (not F_ENVELOPE).
float singleField(const EngineMessage& m, uint32_t bit) {
  switch (bit) {
    case F_SAMPLE_RATE: return m.sampleRate;
    case F_PULSE_WIDTH: return m.pulseWidth;
    case F_VALUE: return m.value;
    case F_EMPHASIS: return m.emphasis;
    case F_CUTOFF: return m.cutoff;
    case F_PITCH_WHEEL: return m.pitchWheel;
    case F_MOD_WHEEL: return m.modWheel;
    case F_PRESSURE: return m.pressure;
    case F_MIX_MODULATION: return m.mixModulation;
    case F_GLIDE_TIME: return m.glideTime;
    case F_LEVEL: return m.level;
    case F_AMOUNT: return m.amount;
    case F_AMOUNT2: return m.amount2;
    case F_MIX: return m.mix;
    case F_RATE: return m.rate;
    case F_TEMPO: return m.tempo;
    case F_SYNC_RATIO: return m.syncRatio;
    default: return m.timeMs;  // F_TIME_MS
  }
}

}  // namespace

bool messageFloatsAreFinite(const EngineMessage& m, int32_t type) {
  // Codes outside the table list no fields, so they pass instead of being read out of bounds.
  if (type < 0 || type >= kTypeLimit) return true;
  uint32_t fields = kFieldsByType[std::size_t(type)];
  if (fields & F_ENVELOPE) {
    for (float x : m.envelope)
      if (!std::isfinite(x)) return false;
    fields &= ~uint32_t(F_ENVELOPE);
  }
  // fields &= fields - 1 clears the lowest set bit, and fields & (~fields + 1) isolates it. For
  // MSG_CHORUS the loop tests amount (bit 12), then mix (bit 14), then rate (bit 15), and stops at
  // the first non-finite one.
  for (; fields != 0; fields &= fields - 1)
    if (!std::isfinite(singleField(m, fields & (~fields + 1)))) return false;
  return true;
}
