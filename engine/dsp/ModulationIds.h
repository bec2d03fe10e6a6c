#pragma once
// Identifiers of modulation sources (0..35) and destinations (0..68), shared by
// the plug-in's parameter dispatch, the engine's connection table and the units.

namespace lumo::engine {

constexpr int kModulationSourceCount = 36;
constexpr int kModulationDestinationCount = 69;
constexpr int kMaxModulationSlots = 6;

enum ModulationSource : int {
  SRC_VCO1 = 0,
  SRC_VCO1_SYNC = 1,
  SRC_VCO2 = 2,
  SRC_VCO3 = 3,
  SRC_NOISE = 4,
  SRC_FILTER = 5,
  SRC_AMP_OUT = 6,          // output-amplifier port 2
  SRC_FILTER_ENVELOPE = 7,
  SRC_AMP_ENVELOPE = 8,
  SRC_MIXER = 9,
  SRC_MIXER_MODMIX = 10,
  SRC_KEYBOARD = 11,
  SRC_GATE = 12,
  SRC_MOD_WHEEL = 13,
  SRC_VELOCITY = 14,
  SRC_PRESSURE = 15,
  SRC_PITCH_WHEEL = 16,
  SRC_EXPRESSION = 17,
  SRC_LFO = 18,
  SRC_ROW_FIRST = 19,       // matrix rows 0..7 are 19..26
  SRC_ROW_LAST = 26,
  SRC_AMP_VCA_OUT = 27,     // output-amplifier port 3
  SRC_EXTERNAL_INPUT = 28,
  SRC_VOICE_NUMBER = 29,
  SRC_RANDOM_1 = 30,
  SRC_RANDOM_2 = 31,
  SRC_TRACK_FIRST = 32,     // motion-recorder tracks 0..3 are 32..35
  SRC_TRACK_LAST = 35,
};

enum ModulationDestination : int {
  DST_VCO1_MODMIX = 0,
  DST_VCO1_BEND = 1,
  DST_VCO1_FM = 2,
  DST_VCO1_PWM = 3,
  DST_VCO2_MODMIX = 4,
  DST_VCO2_BEND = 5,
  DST_VCO2_PWM = 6,
  DST_VCO2_FM = 7,
  DST_VCO2_SYNC = 8,
  DST_VCO3_MODMIX = 9,
  DST_VCO3_BEND = 10,
  DST_VCO3_PWM = 11,
  DST_VCO3_FM = 12,
  DST_VCO3_SYNC = 13,
  DST_FILTER_MODMIX = 14,
  DST_FILTER_CONTOUR = 15,
  DST_FILTER_CUTOFF = 16,
  DST_FILTER_EMPHASIS = 17,
  DST_FILTER_AUDIO = 18,
  DST_MIXER_FIRST = 19,     // mixer input channels 0..6 are 19..25
  DST_MIXER_LAST = 25,
  DST_MIXER_AM_FIRST = 26,  // mixer AM of channels 0..4 are 26..30
  DST_MIXER_AM_LAST = 30,
  DST_AMP_AUDIO = 31,
  DST_AMP_ENVELOPE = 32,
  DST_AMP_AM = 33,
  DST_LFO_RATE = 34,
  DST_LFO_AMOUNT = 35,
  DST_FILTER_ENV_GATE = 36,
  DST_AMP_ENV_GATE = 37,
  DST_ENV_FIRST = 38,       // envelope inputs 38..45, even ids filter envelope, odd amplifier
  DST_FILTER_ENV_SUSTAIN = 38,
  DST_AMP_ENV_SUSTAIN = 39,
  DST_FILTER_ENV_ATTACK = 40,
  DST_AMP_ENV_ATTACK = 41,
  DST_FILTER_ENV_DECAY = 42,
  DST_AMP_ENV_DECAY = 43,
  DST_FILTER_ENV_LEVEL = 44,
  DST_AMP_ENV_LEVEL = 45,
  DST_ENV_LAST = 45,
  DST_ROW_FIRST = 46,       // sources of matrix rows 0..7 are 46..53
  DST_ROW_LAST = 53,
  DST_GLIDE_TIME = 54,      // engine's own inputs
  DST_MIX_BALANCE = 55,
  DST_WHEEL_DEPTH = 56,
  DST_VCO12_FM = 57,
  DST_VCO12_PWM = 58,
  DST_VCO123_FM = 59,
  DST_VCO123_PWM = 60,
  DST_VCO12_AM = 61,
  DST_PAN = 62,
  DST_TRACK_GATE_FIRST = 63,  // gates of motion-recorder tracks 0..3 are 63..66
  DST_TRACK_GATE_LAST = 66,
  DST_FORMANT_X = 67,
  DST_FORMANT_Y = 68,
};

// Slots per voice of a destination: 1 or 6; 0 for an id outside 0..68.
int modulationSlotCount(int destination);

}  // namespace lumo::engine
