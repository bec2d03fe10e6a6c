#pragma once
// One complete sound of the instrument: 7188 bytes of 32-bit fields at fixed
// byte offsets. The host's state chunk is this record byte for byte, so the
// layout below is a file format: every offset is checked at compile time.
//
// Unless noted a field is a float normalised to 0..1; "raw" fields hold plain
// numbers. The comment after each field gives its id name and parameter index.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lumo::plugin {

// One routing of the modulation matrix (12 bytes).
struct ModulationSlot {
  float destination;  // raw 0-35, 32 = none
  float source;       // raw 0-15, 12 = none
  float amount;       // 0.5 = no modulation
};

// One motion-recorder curve with its settings (1580 bytes). Curve k's
// settings are COURBEk_*; the id names below are those of curve 1.
struct MotionCurve {
  static constexpr int kPointCount = 384;

  float points[kPointCount];  // COURBE1_RECORDER (187), all 0 = no data
  float destination;          // COURBE1_DEST (188), raw 0-35, 32 = none
  float startMarker;          // COURBE1_START (189), raw -1..1
  float stopMarker;           // COURBE1_STOP (190), raw -1..1
  float setting4;             // (191) no id name, no effect on the sound
  float setting5;             // (192) no id name, no effect on the sound
  float loop;                 // COURBE1_LOOP (193)
  float quantisation;         // COURBE1_QUANT (194), raw: 1-7 a choice, else off
  float readSpeed;            // COURBE1_SPEED (195)
  float read;                 // COURBE1_READ (196)
  float recordArm;            // (197) no id name: record arm of the track
  float amount;               // COURBE1_AMOUNT (198)
};

constexpr std::size_t kProgramRecordSize = 7188;
constexpr int kModulationSlotCount = 20;
constexpr int kParameterSlotCount = 8;  // slots 0-7 are parameters, 8-19 are carried
constexpr int kMotionCurveCount = 4;
constexpr std::size_t kLibraryPathSize = 98;
constexpr std::size_t kProgramNameSize = 50;
constexpr std::size_t kLibraryNameSize = 24;  // bank, sub-bank and preset name buffers
constexpr std::size_t kSoundAttributeCount = 10;

struct ProgramRecord {
  // Oscillators, mixer, filter and envelopes (bytes 0-191).
  float osc1Range;               // RANGE_OSC1 (123)
  float osc2Range;               // RANGE_OSC2 (124)
  float osc3Range;               // RANGE_OSC3 (125)
  float osc1Wave;                // WAVE_OSC1 (126)
  float osc2Wave;                // WAVE_OSC2 (127)
  float osc3Wave;                // WAVE_OSC3 (128)
  float osc1Width;               // WIDTH_OSC1 (21)
  float osc2Width;               // WIDTH_OSC2 (22)
  float osc3Width;               // WIDTH_OSC3 (23)
  float osc2Coarse;              // ACCORD_OSC2 (129)
  float osc3Coarse;              // ACCORD_OSC3 (130)
  float osc3Keyboard;            // KEYB_OSC3 (131), switch
  float oscModulation;           // MODUL_OSC (132), switch
  float osc1Sync;                // SYNCHRO_OSC1 (133), switch
  float osc1On;                  // ON_OSC1 (134), switch
  float osc2On;                  // ON_OSC2 (135), switch
  float osc3On;                  // ON_OSC3 (136), switch
  float noiseOn;                 // ON_NOISE (137), switch
  float externalOn;              // ON_EXT (138), three positions 0, 0.5, 1
  float pinkNoise;               // ON_ROSE (139), switch
  float filterModulation;        // MODUL_FILTRE (140), switch
  float keyboardFollow1;         // KEYB_FOLLOW1_ON (141), switch
  float keyboardFollow2;         // KEYB_FOLLOW2_ON (142), switch
  float notePriority;            // MODE_ZONE (143), raw 0 lowest, 1 highest, 2 last
  float midiChannel;             // CANAL_MIDI (148), raw 0 = all, 1-16
  float legatoMode;              // MODE_LEGATO (144), three positions
  float polyOn;                  // POLY_ON (145), switch
  float unisonOn;                // UNISSON_ON (146), switch
  float voiceCount;              // NBR_VOIES (147), raw 0-9
  float softClip;                // SOFT_DIST (149), switch
  float reserved120;             // not a parameter
  float mixModulation;           // MIXE_MODULATION (15)
  float osc2Fine;                // FINE_OSC2 (16)
  float osc3Fine;                // FINE_OSC3 (17)
  float osc1Level;               // LEVEL_OSC1 (18)
  float osc2Level;               // LEVEL_OSC2 (19)
  float osc3Level;               // LEVEL_OSC3 (20)
  float noiseLevel;              // LEVEL_NOISE (24)
  float externalLevel;           // LEVEL_EXT (25)
  float cutoff;                  // CUT_OFF (26)
  float emphasis;                // EMPHASIS (27)
  float contourAmount;           // AMOUNT (28)
  float filterAttack;            // TEMPS_ATTAQUE_VCF (29)
  float filterDecay;             // TEMPS_DECAY_VCF (30)
  float filterSustain;           // LEVEL_SUSTAIN_VCF (31)
  float ampAttack;               // TEMPS_ATTAQUE_VCA (32)
  float ampDecay;                // TEMPS_DECAY_VCA (33), 1 = note hold
  float ampSustain;              // LEVEL_SUSTAIN_VCA (34)

  // Modulation matrix (bytes 192-431).
  ModulationSlot modulation[kModulationSlotCount];  // MODULATIONnn_OUTPUT/_INPUT/_AMOUNT

  // LFO, master section, effects, controllers, arpeggiator (bytes 432-591).
  float lfoRate;                 // LFO_RATE (35)
  float lfoWave;                 // LFO_WAVE (150), older six-wave scale
  float lfoSync;                 // LFO_SYNC (151), switch
  float volume;                  // VOLUME (0)
  float glideTime;               // PORTAMENTO (1)
  float tune;                    // TUNE (2)
  float voiceDetune;             // DETUNE_VOIES (3)
  float glideOn;                 // ON_GLIDE (100), switch
  float releaseOn;               // ON_RELEASE (101), switch
  float pedalGlide;              // PEDAL_GLIDE (102), switch
  float pedalRelease;            // PEDAL_RELEASE (103), switch
  float chorusSpeed;             // SPEED_CHORUS (4)
  float chorusDepth;             // DEPTH_CHORUS (5)
  float chorusDryWet;            // DRY_WET_CHORUS (6)
  float chorusOn;                // ON_CHORUS (113), switch
  float chorusType;              // TYPE_CHORUS (114), three positions
  float delayTimeLeft;           // SPEED_DELAI_LEFT (7)
  float delayFeedbackLeft;       // DEPTH_DELAI_LEFT (8)
  float delayTimeRight;          // SPEED_DELAI_RIGHT (9)
  float delayFeedbackRight;      // DEPTH_DELAI_RIGHT (10)
  float delayWet;                // DRY_WET_DELAI (11)
  float delayOn;                 // ON_DELAI (115), switch
  float delaySync;               // SYNC_DELAI (116), switch
  float pitchWheel;              // PITCH_WHEEL_CONTROL (12), 0.5 = centre
  float modulationWheel;         // MODULATION_WHEEL_CONTROL (13)
  float expressionPedal;         // FOOT_WHEEL_CONTROL (14)
  float arpMode;                 // ARP_MODE (105)
  float arpSpeed;                // ARP_SPEED (106)
  float arpSync;                 // ARP_SYNC (107), switch
  float arpHold;                 // ARP_HOLD (108), three positions
  float arpOctave;               // ARP_OCTAVE (109)
  float arpPlay;                 // ARP_PLAY (110), switch
  float arpRepeat;               // ARP_REPEAT (111)
  float modulationMatrixOpen;    // TRAPPE_MODUL (119), switch
  float pitchBendRange;          // PITCH_BEND_COARSE (117)
  float pitchBendActive;         // PITCH_BEND_ACTIF (118), switch
  float bankPosition;            // (120) bank index / bank count
  float subBankPosition;         // (121) sub-bank index / sub-bank count
  float presetPosition;          // (122) preset index / preset count
  float testTone;                // ON_A440 (104), switch

  // Texts (bytes 592-739).
  char libraryPath[kLibraryPathSize];  // "bank/sub-bank/preset", zero-filled
  char programName[kProgramNameSize];  // zero-terminated host program name

  // Oscillator 2 keyboard, formant filter, motion recorder (bytes 740-819).
  float osc2Keyboard;            // KEYB_OSC2 (152), switch
  float reservedSwitch744;       // not a parameter, snapped like a switch
  float formantDryWet;           // FORMANT_DRY_WET (46)
  float formantQ;                // FORMANT_Q (47)
  float formantX;                // FORMANT_LISTENER_X (44)
  float formantY;                // FORMANT_LISTENER_Y (45)
  float formantAX;               // FORMANT_A_X (153)
  float formantAY;               // FORMANT_A_Y (154)
  float formantEX;               // FORMANT_E_X (155)
  float formantEY;               // FORMANT_E_Y (156)
  float formantIX;               // FORMANT_I_X (157)
  float formantIY;               // FORMANT_I_Y (158)
  float formantOX;               // FORMANT_O_X (159)
  float formantOY;               // FORMANT_O_Y (160)
  float formantUX;               // FORMANT_U_X (161)
  float formantUY;               // FORMANT_U_Y (162)
  float formantFilterOn;         // ON_FORMANT_FILTER (166), switch
  float formantLfoRate;          // FORMANT_LFO_RATE (163)
  float formantLfoOn;            // FORMANT_LFO_ON (164), switch
  float motionRecorderOn;        // ON_MOTION_RECORDER (167), switch

  // Motion-recorder curves (bytes 820-7139).
  MotionCurve curves[kMotionCurveCount];  // COURBE1_* .. COURBE4_*

  // Tail (bytes 7140-7187).
  float soundAttributes[kSoundAttributeCount];  // reserved, carried unchanged
  int32_t controlMapId;          // MIDI control map of the sound
  float lfoWaveExt;              // LFO_WAVE_EXT (165), negative = derive from LFO_WAVE

  // Writes the default sound; leaves the MIDI channel, reserved120, the three
  // library positions, libraryPath, programName past "defaut" and the sound
  // attributes as they are.
  void setDefaults();
  // Snaps the switch fields to 0 or 1 (ON_EXT to 0, 0.5 or 1) and ties each
  // source switch to its mixer level. A value that is not a number counts as 0.
  void normalizeSwitches();
  // Derives LFO_WAVE_EXT from the older LFO_WAVE when it is not set (negative).
  void upgradeLfoWave();
  // True when curve 0-3 holds a non-zero point; not-a-number points count as 0.
  bool curveHasData(int curve) const;

  // Stores a program name cut to 49 characters; a null name stores "".
  void setProgramName(const char* name);
  // Copies the program name, read within its 50 bytes, into a buffer of
  // `size` bytes, cut to fit and always zero-terminated (nothing when size is 0).
  void copyProgramName(char* out, std::size_t size) const;
};

// Joins three names of at most 23 characters ("bank/sub-bank/preset") into
// libraryPath, zero-filling the rest. Names are read within their 24 bytes;
// a null name counts as empty.
void composeLibraryPath(ProgramRecord& record, const char* bank, const char* subBank,
                        const char* preset);

// Splits libraryPath (read within its 98 bytes) at the first two "/" into
// three names, each cut to 23 characters and zero-terminated. Text without a
// "/" is all bank name; further "/" belong to the preset name.
void splitLibraryPath(const ProgramRecord& record, char bank[kLibraryNameSize],
                      char subBank[kLibraryNameSize], char preset[kLibraryNameSize]);

// The record is copied as plain bytes and handed to hosts as the state chunk.
static_assert(std::is_standard_layout_v<ProgramRecord>);
static_assert(std::is_trivially_copyable_v<ProgramRecord>);
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the state chunk is little-endian");
static_assert(sizeof(ModulationSlot) == 12);
static_assert(sizeof(MotionCurve) == 1580);
static_assert(sizeof(ProgramRecord) == kProgramRecordSize);

}  // namespace lumo::plugin
