// Cross-check of our interface numbers against an independently written
// header for the same ABI (Debian's fst-dev). Included inside a namespace of
// its own so its names stay apart from ours; only numbers both describe the
// same way are compared (its records leave out reserved tails).

#include "platform/vst2/VstInterface.h"

#include <gtest/gtest.h>

#if __has_include(<pluginterfaces/fst/fst.h>)
// LUMO_HAVE_FST is defined only when __has_include finds the header, and every comparison below
// depends on it. Without the header none of them is compiled and the test reports a skip rather
// than a failure. The include sits inside namespace fst, so each of its names is reached as
// fst::name while ours stay unqualified.
#define LUMO_HAVE_FST 1
namespace fst {
#include <pluginterfaces/fst/fst.h>
}
#endif

namespace {

#ifdef LUMO_HAVE_FST
// The two headers use different enum types for the same numbers.
#pragma GCC diagnostic ignored "-Wenum-compare"
// Opcodes, flags and constants.
static_assert(effOpen == fst::effOpen && effClose == fst::effClose && effSetProgram == fst::effSetProgram);
// Each static_assert joins several equalities with &&, and a failing one reports the whole
// conjunction. To find which name differs, split that group into single comparisons.
static_assert(effGetProgramName == fst::effGetProgramName && effGetParamName == fst::effGetParamName);
static_assert(effSetSampleRate == fst::effSetSampleRate && effMainsChanged == fst::effMainsChanged);
static_assert(effEditGetRect == fst::effEditGetRect && effEditOpen == fst::effEditOpen &&
              effEditClose == fst::effEditClose && effEditIdle == fst::effEditIdle);
static_assert(effGetChunk == fst::effGetChunk && effSetChunk == fst::effSetChunk &&
              effProcessEvents == fst::effProcessEvents);
static_assert(effCanBeAutomated == fst::effCanBeAutomated && effString2Parameter == fst::effString2Parameter &&
              effGetProgramNameIndexed == fst::effGetProgramNameIndexed);
static_assert(effGetInputProperties == fst::effGetInputProperties &&
              effGetOutputProperties == fst::effGetOutputProperties && effGetPlugCategory == fst::effGetPlugCategory);
static_assert(effSetSpeakerArrangement == fst::effSetSpeakerArrangement && effGetEffectName == fst::effGetEffectName &&
              effGetVendorString == fst::effGetVendorString && effGetProductString == fst::effGetProductString);
static_assert(effGetVendorVersion == fst::effGetVendorVersion && effVendorSpecific == fst::effVendorSpecific &&
              effCanDo == fst::effCanDo && effGetVstVersion == fst::effGetVstVersion);
static_assert(effGetCurrentMidiProgram == fst::effGetCurrentMidiProgram &&
              effGetSpeakerArrangement == fst::effGetSpeakerArrangement &&
              effShellGetNextPlugin == fst::effShellGetNextPlugin);
static_assert(effStartProcess == fst::effStartProcess && effStopProcess == fst::effStopProcess &&
              effSetTotalSampleToProcess == fst::effSetTotalSampleToProcess &&
              effSetProcessPrecision == fst::effSetProcessPrecision);
// The host-side audioMaster numbers form their own series. VstAbiTest shows it starting at 0 just
// as the effect opcodes do, so it needs its own comparisons.
static_assert(audioMasterAutomate == fst::audioMasterAutomate && audioMasterVersion == fst::audioMasterVersion &&
              audioMasterCurrentId == fst::audioMasterCurrentId && audioMasterWantMidi == fst::audioMasterWantMidi);
static_assert(audioMasterGetTime == fst::audioMasterGetTime &&
              audioMasterProcessEvents == fst::audioMasterProcessEvents &&
              audioMasterTempoAt == fst::audioMasterTempoAt && audioMasterSizeWindow == fst::audioMasterSizeWindow);
static_assert(audioMasterGetSampleRate == fst::audioMasterGetSampleRate &&
              audioMasterGetBlockSize == fst::audioMasterGetBlockSize &&
              audioMasterGetCurrentProcessLevel == fst::audioMasterGetCurrentProcessLevel);
static_assert(audioMasterGetVendorString == fst::audioMasterGetVendorString &&
              audioMasterGetProductString == fst::audioMasterGetProductString &&
              audioMasterGetVendorVersion == fst::audioMasterGetVendorVersion &&
              audioMasterCanDo == fst::audioMasterCanDo);
static_assert(audioMasterBeginEdit == fst::audioMasterBeginEdit && audioMasterEndEdit == fst::audioMasterEndEdit);
// Flags are compared as whole values, so each one must sit on the same bit in both headers. For
// example, effFlagsIsSynth must be 256 in both, the value VstAbiTest pins.
static_assert(effFlagsHasEditor == fst::effFlagsHasEditor && effFlagsCanReplacing == fst::effFlagsCanReplacing &&
              effFlagsProgramChunks == fst::effFlagsProgramChunks && effFlagsIsSynth == fst::effFlagsIsSynth &&
              effFlagsNoSoundInStop == fst::effFlagsNoSoundInStop &&
              effFlagsCanDoubleReplacing == fst::effFlagsCanDoubleReplacing);
static_assert(kPlugCategSynth == fst::kPlugCategSynth && kPlugCategShell == fst::kPlugCategShell &&
              kPlugCategGenerator == fst::kPlugCategGenerator);
static_assert(kVstTransportPlaying == fst::kVstTransportPlaying && kVstPpqPosValid == fst::kVstPpqPosValid &&
              kVstTempoValid == fst::kVstTempoValid && kVstBarsValid == fst::kVstBarsValid &&
              kVstTimeSigValid == fst::kVstTimeSigValid && kVstClockValid == fst::kVstClockValid);
static_assert(kVstMidiType == fst::kVstMidiType && kVstSysExType == fst::kVstSysExType);
static_assert(kVstProcessLevelRealtime == fst::kVstProcessLevelRealtime &&
              kVstProcessLevelOffline == fst::kVstProcessLevelOffline);
static_assert(kVstMaxParamStrLen == fst::kVstMaxParamStrLen && kVstMaxLabelLen == fst::kVstMaxLabelLen &&
              kVstMaxShortLabelLen == fst::kVstMaxShortLabelLen);
// kVstVersion is not taken from the other header; it is compared with the literal 2400, the same
// number VstAbiTest expects.
static_assert(kEffectMagic == fst::kEffectMagic && kVstVersion == 2400);

// Record offsets both headers agree on.
static_assert(offsetof(AEffect, dispatcher) == offsetof(fst::AEffect, dispatcher) &&
              offsetof(AEffect, process) == offsetof(fst::AEffect, process) &&
              offsetof(AEffect, setParameter) == offsetof(fst::AEffect, setParameter) &&
              offsetof(AEffect, getParameter) == offsetof(fst::AEffect, getParameter));
// AEffect is compared field by field and never with sizeof here; its total of 192 bytes is pinned
// in VstAbiTest instead. Every offset includes all padding before it. So when this chain first
// fails, the differing field lies between the failing group's members and the previous group's.
static_assert(offsetof(AEffect, numPrograms) == offsetof(fst::AEffect, numPrograms) &&
              offsetof(AEffect, numParams) == offsetof(fst::AEffect, numParams) &&
              offsetof(AEffect, numInputs) == offsetof(fst::AEffect, numInputs) &&
              offsetof(AEffect, numOutputs) == offsetof(fst::AEffect, numOutputs) &&
              offsetof(AEffect, flags) == offsetof(fst::AEffect, flags));
static_assert(offsetof(AEffect, initialDelay) == offsetof(fst::AEffect, initialDelay) &&
              offsetof(AEffect, object) == offsetof(fst::AEffect, object) &&
              offsetof(AEffect, user) == offsetof(fst::AEffect, user) &&
              offsetof(AEffect, uniqueID) == offsetof(fst::AEffect, uniqueID) &&
              offsetof(AEffect, version) == offsetof(fst::AEffect, version));
// The last AEffect field compared here; VstAbiTest puts processDoubleReplacing at byte 128.
static_assert(offsetof(AEffect, processReplacing) == offsetof(fst::AEffect, processReplacing) &&
              offsetof(AEffect, processDoubleReplacing) == offsetof(fst::AEffect, processDoubleReplacing));
// Unlike AEffect, both MIDI event records are also compared whole with sizeof. A field added or
// dropped anywhere in them fails here even if the listed offsets still agree.
static_assert(sizeof(VstMidiEvent) == sizeof(fst::VstMidiEvent) &&
              offsetof(VstMidiEvent, deltaFrames) == offsetof(fst::VstMidiEvent, deltaFrames) &&
              offsetof(VstMidiEvent, midiData) == offsetof(fst::VstMidiEvent, midiData));
static_assert(sizeof(VstMidiSysexEvent) == sizeof(fst::VstMidiSysexEvent) &&
              offsetof(VstMidiSysexEvent, sysexDump) == offsetof(fst::VstMidiSysexEvent, sysexDump));
// Only the start of the events array is compared for VstEvents; its sizeof is not.
static_assert(offsetof(VstEvents, events) == offsetof(fst::VstEvents, events));
// These eight offsets span the record. VstAbiTest adds that flags sits at 84 in an 88-byte record,
// so flags is its last four bytes.
static_assert(offsetof(VstTimeInfo, samplePos) == offsetof(fst::VstTimeInfo, samplePos) &&
              offsetof(VstTimeInfo, sampleRate) == offsetof(fst::VstTimeInfo, sampleRate) &&
              offsetof(VstTimeInfo, ppqPos) == offsetof(fst::VstTimeInfo, ppqPos) &&
              offsetof(VstTimeInfo, tempo) == offsetof(fst::VstTimeInfo, tempo) &&
              offsetof(VstTimeInfo, barStartPos) == offsetof(fst::VstTimeInfo, barStartPos) &&
              offsetof(VstTimeInfo, timeSigNumerator) == offsetof(fst::VstTimeInfo, timeSigNumerator) &&
              offsetof(VstTimeInfo, samplesToNextClock) == offsetof(fst::VstTimeInfo, samplesToNextClock) &&
              offsetof(VstTimeInfo, flags) == offsetof(fst::VstTimeInfo, flags));
// Three offsets of VstPinProperties, from flags to shortLabel, are compared; its size is not.
static_assert(offsetof(VstPinProperties, flags) == offsetof(fst::VstPinProperties, flags) &&
              offsetof(VstPinProperties, arrangementType) == offsetof(fst::VstPinProperties, arrangementType) &&
              offsetof(VstPinProperties, shortLabel) == offsetof(fst::VstPinProperties, shortLabel));
// ERect is checked by its total size and by the offset of bottom.
static_assert(sizeof(ERect) == sizeof(fst::ERect) && offsetof(ERect, bottom) == offsetof(fst::ERect, bottom));
#endif

// With the header present, all the checking happened in the static_asserts above, so a build that
// reaches this test has passed them. The test exists so that the check, or its absence, shows in
// the results.
TEST(VstAbiCrossCheck, IndependentHeaderAgrees) {
#ifndef LUMO_HAVE_FST
  // The skip keeps a build without the header green while stating that no numbers were compared.
  GTEST_SKIP() << "fst-dev is not installed (scripts/install-deps.sh installs it); numbers not cross-checked";
#else
  // SUCCEED only records the streamed message; there is nothing left to evaluate at run time.
  SUCCEED() << "checked at compile time";
#endif
}

}  // namespace
