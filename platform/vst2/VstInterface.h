#pragma once
// The VST 2.4 binary interface between a host and a plug-in shared object:
// the effect record, the opcodes in both directions, the event, time, pin and
// parameter records, and the fixed string sizes. Written for this project from
// the measured layout of existing Linux plug-ins and hosts (x86_64, LP64); the
// names are the ones plug-in and host code conventionally use for this ABI.
//
// Every record here crosses the process-internal boundary between separately
// compiled binaries, so sizes and offsets are part of the contract and are
// checked at compile time below.

#include <cstddef>
#include <cstdint>

#define VSTCALLBACK

using VstInt16 = std::int16_t;
using VstInt32 = std::int32_t;
using VstInt64 = std::int64_t;
using VstIntPtr = std::intptr_t;

// Four characters packed big-endian into 32 bits ('VstP' -> 0x56737450).
#ifndef CCONST
#define CCONST(a, b, c, d)                                                    \
  ((static_cast<VstInt32>(static_cast<unsigned char>(a)) << 24) |             \
   (static_cast<VstInt32>(static_cast<unsigned char>(b)) << 16) |             \
   (static_cast<VstInt32>(static_cast<unsigned char>(c)) << 8) |              \
   static_cast<VstInt32>(static_cast<unsigned char>(d)))
#endif

constexpr VstInt32 kEffectMagic = CCONST('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

struct AEffect;

// The host's side: one function answering every audioMaster... request.
using audioMasterCallback = VstIntPtr (VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt);
// The plug-in's side, reached through the fields of AEffect.
using AEffectDispatcherProc = VstIntPtr (VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                               VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (VSTCALLBACK*)(AEffect* effect, double** inputs, double** outputs,
                                                     VstInt32 sampleFrames);
using AEffectSetParameterProc = void (VSTCALLBACK*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (VSTCALLBACK*)(AEffect* effect, VstInt32 index);

// The record a plug-in hands to its host (192 bytes on x86_64).
struct AEffect {
  VstInt32 magic;                      // kEffectMagic
  AEffectDispatcherProc dispatcher;    // host -> plug-in requests (eff... opcodes)
  AEffectProcessProc process;          // accumulating render (superseded, still called by some hosts)
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;                      // effFlags... bits
  VstIntPtr resvd1;                    // reserved for the host, 0
  VstIntPtr resvd2;                    // reserved for the host, 0
  VstInt32 initialDelay;               // latency in samples
  VstInt32 realQualities;              // unused, 0
  VstInt32 offQualities;               // unused, 0
  float ioRatio;                       // unused, 1
  void* object;                        // the plug-in's own object (AudioEffect*)
  void* user;                          // free for the host
  VstInt32 uniqueID;
  VstInt32 version;
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

// AEffect::flags
enum VstAEffectFlags : VstInt32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,           // superseded
  effFlagsHasVu = 1 << 2,             // superseded
  effFlagsCanMono = 1 << 3,           // superseded
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsExtIsAsync = 1 << 10,       // superseded
  effFlagsExtHasBuffer = 1 << 11,     // superseded
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from the host to the plug-in (AEffect::dispatcher).
enum AEffectOpcodes : VstInt32 {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effGetVu = 9,                       // superseded
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditDraw = 16,                   // superseded
  effEditMouse = 17,                  // superseded
  effEditKey = 18,                    // superseded
  effEditIdle = 19,
  effEditTop = 20,                    // superseded
  effEditSleep = 21,                  // superseded
  effIdentify = 22,                   // superseded
  effGetChunk = 23,
  effSetChunk = 24,
  effNumOpcodes = 25,
};

enum AEffectXOpcodes : VstInt32 {
  effProcessEvents = effNumOpcodes,   // 25
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetNumProgramCategories = 28,    // superseded
  effGetProgramNameIndexed = 29,
  effCopyProgram = 30,                // superseded
  effConnectInput = 31,               // superseded
  effConnectOutput = 32,              // superseded
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effGetCurrentPosition = 36,         // superseded
  effGetDestinationBuffer = 37,       // superseded
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBlockSizeAndSampleRate = 43,  // superseded
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetErrorText = 46,               // superseded
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,                       // superseded
  effGetIcon = 54,                    // superseded
  effSetViewPosition = 55,            // superseded
  effGetParameterProperties = 56,
  effKeysRequired = 57,               // superseded
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host (audioMasterCallback).
enum AudioMasterOpcodes : VstInt32 {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,        // superseded
};

enum AudioMasterOpcodesX : VstInt32 {
  audioMasterWantMidi = 6,            // superseded, still widely answered
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterSetTime = 9,             // superseded
  audioMasterTempoAt = 10,            // superseded
  audioMasterGetNumAutomatableParameters = 11,  // superseded
  audioMasterGetParameterQuantization = 12,     // superseded
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,           // superseded
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetPreviousPlug = 20,    // superseded
  audioMasterGetNextPlug = 21,        // superseded
  audioMasterWillReplaceOrAccumulate = 22,  // superseded
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterOfflineStart = 25,
  audioMasterOfflineRead = 26,
  audioMasterOfflineWrite = 27,
  audioMasterOfflineGetCurrentPass = 28,
  audioMasterOfflineGetCurrentMetaPass = 29,
  audioMasterSetOutputSampleRate = 30,       // superseded
  audioMasterGetOutputSpeakerArrangement = 31,  // superseded
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterSetIcon = 36,            // superseded
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterOpenWindow = 39,         // superseded
  audioMasterCloseWindow = 40,        // superseded
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
  audioMasterEditFile = 47,           // superseded
  audioMasterGetChunkFile = 48,       // superseded
  audioMasterGetInputSpeakerArrangement = 49,  // superseded
};

// Fixed buffer sizes of the strings exchanged through the dispatcher, in bytes
// including the terminating zero.
enum VstStringConstants : VstInt32 {
  kVstMaxProgNameLen = 24,     // effGetProgramName, effGetProgramNameIndexed
  kVstMaxParamStrLen = 8,      // effGetParamLabel, effGetParamDisplay
  kVstMaxVendorStrLen = 64,    // effGetVendorString, audioMasterGetVendorString
  kVstMaxProductStrLen = 64,   // effGetProductString, audioMasterGetProductString
  kVstMaxEffectNameLen = 32,   // effGetEffectName
};

enum Vst2StringConstants : VstInt32 {
  kVstMaxNameLen = 64,         // MidiProgramName, MidiProgramCategory, MidiKeyName
  kVstMaxLabelLen = 64,        // VstPinProperties::label, VstParameterProperties::label
  kVstMaxShortLabelLen = 8,    // short labels of pins and parameters
  kVstMaxCategLabelLen = 24,   // VstParameterProperties::categoryLabel
  kVstMaxFileNameLen = 100,
};

// Editor rectangle in pixels.
struct ERect {
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// ---- Events ----------------------------------------------------------------

enum VstEventTypes : VstInt32 {
  kVstMidiType = 1,
  kVstAudioType = 2,           // superseded
  kVstVideoType = 3,           // superseded
  kVstParameterType = 4,       // superseded
  kVstTriggerType = 5,         // superseded
  kVstSysExType = 6,
};

// Header common to every event; byteSize counts the bytes after this header's
// first two fields.
struct VstEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;        // sample frames from the start of the current block
  VstInt32 flags;
  char data[16];
};

// A host-owned list of events for the next block; numEvents pointers follow.
struct VstEvents {
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[2];         // actually numEvents entries: reach them through eventSlots()
};

// The list's pointers as a plain pointer: indexing the two-entry array past
// its declared end is undefined, while the memory behind it holds all
// numEvents entries.
inline VstEvent** eventSlots(VstEvents& list) { return list.events; }
inline VstEvent* const* eventSlots(const VstEvents& list) { return list.events; }

enum VstMidiEventFlags : VstInt32 {
  kVstMidiEventIsRealtime = 1 << 0,
};

struct VstMidiEvent {
  VstInt32 type;               // kVstMidiType
  VstInt32 byteSize;           // sizeof(VstMidiEvent)
  VstInt32 deltaFrames;
  VstInt32 flags;              // VstMidiEventFlags
  VstInt32 noteLength;         // in sample frames, 0 when unknown
  VstInt32 noteOffset;
  char midiData[4];            // status and up to two data bytes, the fourth is 0
  char detune;                 // cents, -64..63
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

struct VstMidiSysexEvent {
  VstInt32 type;               // kVstSysExType
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 dumpBytes;
  VstIntPtr resvd1;
  char* sysexDump;
  VstIntPtr resvd2;
};

// ---- Time information --------------------------------------------------------

struct VstTimeInfo {
  double samplePos;            // current position in sample frames
  double sampleRate;
  double nanoSeconds;          // system time
  double ppqPos;               // musical position in quarter notes
  double tempo;                // beats per minute
  double barStartPos;          // quarter-note position of the last bar start
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;     // VstSmpteFrameRate
  VstInt32 samplesToNextClock;
  VstInt32 flags;              // VstTimeInfoFlags
};

enum VstTimeInfoFlags : VstInt32 {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

enum VstSmpteFrameRate : VstInt32 {
  kVstSmpte24fps = 0,
  kVstSmpte25fps = 1,
  kVstSmpte2997fps = 2,
  kVstSmpte30fps = 3,
  kVstSmpte2997dfps = 4,
  kVstSmpte30dfps = 5,
  kVstSmpteFilm16mm = 6,
  kVstSmpteFilm35mm = 7,
  kVstSmpte239fps = 10,
  kVstSmpte249fps = 11,
  kVstSmpte599fps = 12,
  kVstSmpte60fps = 13,
};

// Answers to audioMasterGetCurrentProcessLevel.
enum VstProcessLevels : VstInt32 {
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser = 1,        // the host's GUI thread
  kVstProcessLevelRealtime = 2,    // the audio thread
  kVstProcessLevelPrefetch = 3,
  kVstProcessLevelOffline = 4,
};

// Answers to audioMasterGetAutomationState.
enum VstAutomationStates : VstInt32 {
  kVstAutomationUnsupported = 0,
  kVstAutomationOff = 1,
  kVstAutomationRead = 2,
  kVstAutomationWrite = 3,
  kVstAutomationReadWrite = 4,
};

// Value of effSetProcessPrecision.
enum VstProcessPrecision : VstInt32 {
  kVstProcessPrecision32 = 0,
  kVstProcessPrecision64 = 1,
};

// ---- Plug-in description -----------------------------------------------------

enum VstPlugCategory : VstInt32 {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategAnalysis = 3,
  kPlugCategMastering = 4,
  kPlugCategSpacializer = 5,
  kPlugCategRoomFx = 6,
  kPlugSurroundFx = 7,
  kPlugCategRestoration = 8,
  kPlugCategOfflineProcess = 9,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11,
  kPlugCategMaxCount = 12,
};

enum VstPinPropertiesFlags : VstInt32 {
  kVstPinIsActive = 1 << 0,
  kVstPinIsStereo = 1 << 1,    // the pin is the first of a stereo pair
  kVstPinUseSpeaker = 1 << 2,  // arrangementType is valid
};

struct VstPinProperties {
  char label[kVstMaxLabelLen];
  VstInt32 flags;              // VstPinPropertiesFlags
  VstInt32 arrangementType;    // VstSpeakerArrangementType
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

enum VstParameterFlags : VstInt32 {
  kVstParameterIsSwitch = 1 << 0,
  kVstParameterUsesIntegerMinMax = 1 << 1,
  kVstParameterUsesFloatStep = 1 << 2,
  kVstParameterUsesIntStep = 1 << 3,
  kVstParameterSupportsDisplayIndex = 1 << 4,
  kVstParameterSupportsDisplayCategory = 1 << 5,
  kVstParameterCanRamp = 1 << 6,
};

struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[kVstMaxLabelLen];
  VstInt32 flags;              // VstParameterFlags
  VstInt32 minInteger;
  VstInt32 maxInteger;
  VstInt32 stepInteger;
  VstInt32 largeStepInteger;
  char shortLabel[kVstMaxShortLabelLen];
  VstInt16 displayIndex;
  VstInt16 category;
  VstInt16 numParametersInCategory;
  VstInt16 reserved;
  char categoryLabel[kVstMaxCategLabelLen];
  char future[16];
};

// ---- MIDI programs -------------------------------------------------------------

enum VstMidiProgramNameFlags : VstInt32 {
  kMidiIsOmni = 1,
};

struct MidiProgramName {
  VstInt32 thisProgramIndex;   // filled by the host
  char name[kVstMaxNameLen];
  char midiProgram;            // -1 when none
  char midiBankMsb;
  char midiBankLsb;
  char reserved;
  VstInt32 parentCategoryIndex;
  VstInt32 flags;              // VstMidiProgramNameFlags
};

struct MidiProgramCategory {
  VstInt32 thisCategoryIndex;  // filled by the host
  char name[kVstMaxNameLen];
  VstInt32 parentCategoryIndex;
  VstInt32 flags;
};

struct MidiKeyName {
  VstInt32 thisProgramIndex;   // filled by the host
  VstInt32 thisKeyNumber;      // filled by the host
  char keyName[kVstMaxNameLen];
  VstInt32 reserved;
  VstInt32 flags;
};

// ---- Speakers, pan law, bank loading ---------------------------------------------

struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  VstInt32 type;
  char future[28];
};

struct VstSpeakerArrangement {
  VstInt32 type;               // VstSpeakerArrangementType
  VstInt32 numChannels;
  VstSpeakerProperties speakers[8];  // actually numChannels entries
};

enum VstSpeakerArrangementType : VstInt32 {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
};

enum VstPanLawType : VstInt32 {
  kLinearPanLaw = 0,
  kEqualPowerPanLaw = 1,
};

struct VstPatchChunkInfo {
  VstInt32 version;
  VstInt32 pluginUniqueID;
  VstInt32 pluginVersion;
  VstInt32 numElements;
  char future[48];
};

// ---- Editor keys (effEditKeyDown / effEditKeyUp) ------------------------------------

struct VstKeyCode {
  VstInt32 character;          // ASCII character, 0 for a virtual key
  unsigned char virt;          // VstVirtualKey
  unsigned char modifier;      // VstModifierKey bits
};

enum VstVirtualKey : unsigned char {
  VKEY_BACK = 1, VKEY_TAB, VKEY_CLEAR, VKEY_RETURN, VKEY_PAUSE, VKEY_ESCAPE, VKEY_SPACE,
  VKEY_NEXT, VKEY_END, VKEY_HOME, VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN,
  VKEY_PAGEUP, VKEY_PAGEDOWN, VKEY_SELECT, VKEY_PRINT, VKEY_ENTER, VKEY_SNAPSHOT,
  VKEY_INSERT, VKEY_DELETE, VKEY_HELP, VKEY_NUMPAD0, VKEY_NUMPAD1, VKEY_NUMPAD2,
  VKEY_NUMPAD3, VKEY_NUMPAD4, VKEY_NUMPAD5, VKEY_NUMPAD6, VKEY_NUMPAD7, VKEY_NUMPAD8,
  VKEY_NUMPAD9, VKEY_MULTIPLY, VKEY_ADD, VKEY_SEPARATOR, VKEY_SUBTRACT, VKEY_DECIMAL,
  VKEY_DIVIDE, VKEY_F1, VKEY_F2, VKEY_F3, VKEY_F4, VKEY_F5, VKEY_F6, VKEY_F7, VKEY_F8,
  VKEY_F9, VKEY_F10, VKEY_F11, VKEY_F12, VKEY_NUMLOCK, VKEY_SCROLL, VKEY_SHIFT,
  VKEY_CONTROL, VKEY_ALT, VKEY_EQUALS,
};

enum VstModifierKey : unsigned char {
  MODIFIER_SHIFT = 1 << 0,
  MODIFIER_ALTERNATE = 1 << 1,
  MODIFIER_COMMAND = 1 << 2,   // the platform's command key
  MODIFIER_CONTROL = 1 << 3,
};

// ---- Layout checks (x86_64, LP64) --------------------------------------------------

#if defined(__x86_64__) || defined(__aarch64__)
static_assert(sizeof(AEffect) == 192, "AEffect layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, resvd2) == 72, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");
static_assert(sizeof(VstMidiEvent) == 32 && offsetof(VstMidiEvent, midiData) == 24 &&
                  offsetof(VstMidiEvent, detune) == 28 && offsetof(VstMidiEvent, noteOffVelocity) == 29,
              "VstMidiEvent layout");
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(sizeof(VstMidiSysexEvent) == 48 && offsetof(VstMidiSysexEvent, sysexDump) == 32,
              "VstMidiSysexEvent layout");
static_assert(offsetof(VstEvents, reserved) == 8 && offsetof(VstEvents, events) == 16, "VstEvents layout");
static_assert(sizeof(VstTimeInfo) == 88 && offsetof(VstTimeInfo, ppqPos) == 24 &&
                  offsetof(VstTimeInfo, tempo) == 32 && offsetof(VstTimeInfo, timeSigNumerator) == 64 &&
                  offsetof(VstTimeInfo, flags) == 84,
              "VstTimeInfo layout");
static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64 &&
                  offsetof(VstPinProperties, shortLabel) == 72,
              "VstPinProperties layout");
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
static_assert(sizeof(MidiProgramName) == 80 && sizeof(MidiProgramCategory) == 76 && sizeof(MidiKeyName) == 80,
              "MIDI program records layout");
static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert(sizeof(VstPatchChunkInfo) == 64, "VstPatchChunkInfo layout");
#endif
