#pragma once
// The record through which the plug-in controls the engine, and the numbered
// message types. Each sender fills a record of its own; the engine reads only
// the fields that the type at hand uses.

#include <cstdint>

struct EngineMessage {
  float sampleRate = 0.0f;       // new sample rate in Hz
  int32_t voiceCount = 0;        // number of voices 1..32 (output channels for CLumo::init)
  int32_t code = 0;              // 104 note on, 105 note off; switch value for switch messages
  int32_t note = 0;              // MIDI note; -1 means all notes
  int32_t velocity = 0;          // MIDI velocity 0..127
  int32_t keyboardMode = 0;      // voice-assignment mode 0..6
  int32_t legatoMode = 0;        // 0 retrigger, 1 and 2 legato
  float envelope[6] = {};        // the six settings of one envelope generator
  int32_t voice = 0;             // voice index 0..31
  int32_t vco3Keyboard = 0;      // 1 when the keyboard controls VCO3
  int32_t vco2Keyboard = 0;      // 1 when the keyboard controls VCO2
  float pulseWidth = 0.0f;       // oscillator pulse width
  float value = 0.0f;            // fine-tune factor, detune amount, tune factor or drift amount
  int32_t semitones = 0;         // semitone offset of an oscillator, -48..71
  int32_t waveFlags[4] = {};     // saw, pulse, triangle, triangle-to-saw
  int32_t range = 0;             // octave range index 0..5
  int32_t vco2Sync = 0;
  int32_t vco3Sync = 0;
  float emphasis = 0.0f;
  float cutoff = 0.0f;
  int32_t on = 0;
  float pitchWheel = 0.0f;       // -1..1; bend range for MSG_PITCH_BEND
  float modWheel = 0.0f;         // 0..1; pedal position for MSG_EXPRESSION_PEDAL
  float pressure = 0.0f;
  float mixModulation = 0.0f;
  float glideTime = 0.0f;
  int32_t index = 0;             // envelope number, matrix row or mixer channel
  float level = 0.0f;
  int32_t oscModulation = 0;
  float amount = 0.0f;
  float amount2 = 0.0f;
  float mix = 0.0f;
  float rate = 0.0f;
  int32_t shape = 0;
  int32_t syncOn = 0;
  float tempo = 0.0f;            // beats per minute
  float syncRatio = 0.0f;
  int32_t arpOn = 0;
  int32_t arpHold = 0;
  float timeMs = 0.0f;
  int32_t arpOctaves = 0;
  int32_t arpRepeats = 0;
  int32_t arpMode = 0;
};
static_assert(sizeof(EngineMessage) == 51 * 4, "EngineMessage is 51 fields of 32 bits");

// Message type codes understood by CLumo::handleMessage.
enum EngineMessageType : int32_t {
  MSG_NOTE = 1,
  MSG_SAMPLE_RATE = 2,
  MSG_FILTER_VOICE = 3,
  MSG_VCO1_RANGE = 4,
  MSG_VCO2_RANGE = 5,
  MSG_VCO3_RANGE = 6,
  MSG_VCO1_FINE = 7,
  MSG_VCO2_FINE = 8,
  MSG_VCO3_FINE = 9,
  MSG_VCO1_WAVE = 16,
  MSG_VCO2_WAVE = 17,
  MSG_VCO3_WAVE = 18,
  MSG_VOICE_SWITCHES = 20,
  MSG_VOICE_COUNT = 21,
  MSG_FILTER_AMOUNT = 33,
  MSG_VOLUME = 39,
  MSG_AMP_PARAM_A = 41,
  MSG_AMP_PARAM_B = 49,
  MSG_MOD_AMOUNT = 51,
  MSG_GLIDE = 52,
  MSG_ENVELOPE = 55,
  MSG_KEYBOARD_FOLLOW = 56,
  MSG_CHORUS = 80,
  MSG_AFTERTOUCH = 81,
  MSG_KEYBOARD_MODE = 82,
  MSG_MOD_WHEEL = 85,
  MSG_PITCH_WHEEL = 86,
  MSG_MIXER_LEVEL = 87,
  MSG_ARPEGGIATOR = 96,
  MSG_SUSTAIN_PEDAL = 98,
  MSG_PITCH_BEND = 103,
  MSG_VOICE_DETUNE = 256,
  MSG_NOISE_COLOUR = 257,
  MSG_TUNE = 258,
  MSG_PEDAL_GLIDE = 259,
  MSG_SOFT_CLIP = 260,
  MSG_VCO2_SYNC = 261,
  MSG_LFO = 262,
  MSG_DELAY = 263,
  MSG_DELAY_RIGHT = 264,
  MSG_DELAY_LEFT = 265,
  MSG_PEDAL_RELEASE = 272,
  MSG_TEST_TONE = 273,
  MSG_DRIFT = 274,
  MSG_EXPRESSION_PEDAL = 275,
  MSG_VCO3_SYNC = 276,
  // No fields: a new sound starts from the settings sent before (CLumo::startNewSound).
  MSG_NEW_SOUND = 277,
  // No fields: the voices silent now take the settings sent before at once
  // (CLumo::settleSilentVoices).
  MSG_SETTLE_SILENT_VOICES = 278,
};

// Every message type code is below this bound (the size of the tables by type).
constexpr int32_t kMessageTypeLimit = MSG_SETTLE_SILENT_VOICES + 1;

// Note event codes carried in EngineMessage::code for MSG_NOTE.
constexpr int32_t NOTE_CODE_ON = 104;
constexpr int32_t NOTE_CODE_OFF = 105;
