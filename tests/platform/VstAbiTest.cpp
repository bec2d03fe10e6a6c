// The numbers of the binary interface, as existing hosts and plug-ins use
// them. Layout is also asserted at compile time in the header; these tests
// pin the opcode and flag values a typo would break silently.

#include "platform/vst2/VstInterface.h"

#include <gtest/gtest.h>

namespace {

// The offsets checked here are absolute byte positions. For example, realQualities at 84 and
// offQualities at 88 are four bytes apart. processDoubleReplacing at 128 leaves 64 bytes of the
// 192-byte record after it.
TEST(VstAbi, EffectRecordLayout) {
  EXPECT_EQ(sizeof(AEffect), 192u);
  EXPECT_EQ(kEffectMagic, 0x56737450);
  EXPECT_EQ(offsetof(AEffect, numInputs), 48u);
  EXPECT_EQ(offsetof(AEffect, numOutputs), 52u);
  EXPECT_EQ(offsetof(AEffect, realQualities), 84u);
  EXPECT_EQ(offsetof(AEffect, offQualities), 88u);
  EXPECT_EQ(offsetof(AEffect, uniqueID), 112u);
  EXPECT_EQ(offsetof(AEffect, processDoubleReplacing), 128u);
  EXPECT_EQ(kVstVersion, 2400);
}

// A 32-byte VstMidiEvent with midiData at 24 leaves eight bytes after the MIDI bytes.
// VstTimeInfo's flags at 84 are the last four of its 88 bytes.
TEST(VstAbi, EventAndTimeRecords) {
  EXPECT_EQ(sizeof(VstMidiEvent), 32u);
  EXPECT_EQ(offsetof(VstMidiEvent, deltaFrames), 8u);
  EXPECT_EQ(offsetof(VstMidiEvent, noteLength), 16u);
  EXPECT_EQ(offsetof(VstMidiEvent, midiData), 24u);
  EXPECT_EQ(offsetof(VstEvents, events), 16u);
  EXPECT_EQ(sizeof(VstTimeInfo), 88u);
  EXPECT_EQ(offsetof(VstTimeInfo, sampleRate), 8u);
  EXPECT_EQ(offsetof(VstTimeInfo, tempo), 32u);
  EXPECT_EQ(offsetof(VstTimeInfo, flags), 84u);
  EXPECT_EQ(kVstMidiType, 1);
  EXPECT_EQ(kVstSysExType, 6);
}

// Each entry pairs the enumerator as compiled with the number written by hand. Both are held as
// VstInt32, so enumerators from either enumeration fit the same table.
struct Opcode {
  VstInt32 actual;
  VstInt32 expected;
};

// Only listed opcodes are checked. Numbers such as 9, 16 to 18, 20 to 22, 28, 30 to 32, 36 to 41,
// 43, 46, 53 to 55 and 57 have no row.
TEST(VstAbi, DispatcherOpcodes) {
  const Opcode table[] = {
      {effOpen, 0},           {effClose, 1},           {effSetProgram, 2},          {effGetProgram, 3},
      {effSetProgramName, 4}, {effGetProgramName, 5},  {effGetParamLabel, 6},       {effGetParamDisplay, 7},
      {effGetParamName, 8},   {effSetSampleRate, 10},  {effSetBlockSize, 11},       {effMainsChanged, 12},
      {effEditGetRect, 13},   {effEditOpen, 14},       {effEditClose, 15},          {effEditIdle, 19},
      {effGetChunk, 23},      {effSetChunk, 24},       {effProcessEvents, 25},      {effCanBeAutomated, 26},
      {effString2Parameter, 27}, {effGetProgramNameIndexed, 29}, {effGetInputProperties, 33},
      {effGetOutputProperties, 34}, {effGetPlugCategory, 35}, {effSetSpeakerArrangement, 42},
      {effSetBypass, 44},     {effGetEffectName, 45},  {effGetVendorString, 47},    {effGetProductString, 48},
      {effGetVendorVersion, 49}, {effVendorSpecific, 50}, {effCanDo, 51},           {effGetTailSize, 52},
      {effGetParameterProperties, 56}, {effGetVstVersion, 58}, {effEditKeyDown, 59}, {effEditKeyUp, 60},
      {effSetEditKnobMode, 61}, {effGetMidiProgramName, 62}, {effGetCurrentMidiProgram, 63},
      {effGetMidiProgramCategory, 64}, {effHasMidiProgramsChanged, 65}, {effGetMidiKeyName, 66},
      {effBeginSetProgram, 67}, {effEndSetProgram, 68}, {effGetSpeakerArrangement, 69},
      {effShellGetNextPlugin, 70}, {effStartProcess, 71}, {effStopProcess, 72},
      {effSetTotalSampleToProcess, 73}, {effSetPanLaw, 74}, {effBeginLoadBank, 75}, {effBeginLoadProgram, 76},
      {effSetProcessPrecision, 77}, {effGetNumMidiInputChannels, 78}, {effGetNumMidiOutputChannels, 79},
  };
  // A failure prints the two numbers but no name, so the expected value is what identifies the
  // row.
  for (const auto& op : table) EXPECT_EQ(op.actual, op.expected);
}

// Host opcodes 4, 5, 9 to 12, 14, 18 to 22, 25 to 31, 36, 39 and 40 have no row and are not
// checked.
TEST(VstAbi, HostOpcodes) {
  const Opcode table[] = {
      {audioMasterAutomate, 0},       {audioMasterVersion, 1},          {audioMasterCurrentId, 2},
      {audioMasterIdle, 3},           {audioMasterWantMidi, 6},         {audioMasterGetTime, 7},
      {audioMasterProcessEvents, 8},  {audioMasterIOChanged, 13},       {audioMasterSizeWindow, 15},
      {audioMasterGetSampleRate, 16}, {audioMasterGetBlockSize, 17},    {audioMasterGetCurrentProcessLevel, 23},
      {audioMasterGetAutomationState, 24}, {audioMasterGetVendorString, 32}, {audioMasterGetProductString, 33},
      {audioMasterGetVendorVersion, 34}, {audioMasterVendorSpecific, 35}, {audioMasterCanDo, 37},
      {audioMasterGetLanguage, 38},   {audioMasterGetDirectory, 41},    {audioMasterUpdateDisplay, 42},
      {audioMasterBeginEdit, 43},     {audioMasterEndEdit, 44},         {audioMasterOpenFileSelector, 45},
      {audioMasterCloseFileSelector, 46},
  };
  for (const auto& op : table) EXPECT_EQ(op.actual, op.expected);
}

// Each flag is a single bit: 1, 16, 32, 256, 512 and 4096 are bits 0, 4, 5, 8, 9 and 12.
TEST(VstAbi, FlagsAndStringSizes) {
  EXPECT_EQ(effFlagsHasEditor, 1);
  EXPECT_EQ(effFlagsCanReplacing, 16);
  EXPECT_EQ(effFlagsProgramChunks, 32);
  EXPECT_EQ(effFlagsIsSynth, 256);
  EXPECT_EQ(effFlagsNoSoundInStop, 512);
  EXPECT_EQ(effFlagsCanDoubleReplacing, 4096);
  EXPECT_EQ(kVstTempoValid, 1024);
  EXPECT_EQ(kVstPpqPosValid, 512);
  EXPECT_EQ(kVstTransportPlaying, 2);
  // The three pin flags are checked together. Their OR is 7 only if they cover bits 0, 1 and 2,
  // but which flag holds which bit is not pinned: 1|2|4 and 4|1|2 both pass, while 1|2|2 gives 3
  // and fails.
  EXPECT_EQ(kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker, 7);
  EXPECT_EQ(kVstMaxProgNameLen, 24);
  EXPECT_EQ(kVstMaxParamStrLen, 8);
  EXPECT_EQ(kVstMaxVendorStrLen, 64);
  EXPECT_EQ(kVstMaxProductStrLen, 64);
  EXPECT_EQ(kVstMaxEffectNameLen, 32);
  EXPECT_EQ(kPlugCategSynth, 2);
}

}  // namespace
