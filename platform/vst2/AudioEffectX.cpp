/*
 * Extends the base dispatcher with the 2.x opcodes and forwards each opcode it does not handle to
 * AudioEffect::dispatcher. Records the host passes in are not handed to the plug-in directly: the
 * dispatcher fills a zeroed local copy, lets the virtual method write into it, and copies fields
 * back with copyPin, copyParameterProperties, giveBack or copyToBuffer, cutting texts to the
 * host's field sizes. Editor opcodes go to the registered editor and answer 0 without one. The
 * second half wraps host callbacks through callHost, turning the host's integer answers into
 * booleans, pointers or normalised values, with a missing host counting as a 0 answer.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/HeadlessEditor.h"
#include "platform/vst2/ScratchText.h"

#include <cstring>

namespace {

using lumo::vst::copyToBuffer;
using lumo::vst::ScratchText;

// The plug-in fills a zeroed record of our own; the host receives only the
// documented fields, so a host built with a shorter record (without the
// reserved tail) is never written past.
void copyPin(const VstPinProperties& from, VstPinProperties* to) {
  // Each text is cut to the size of the host record's own field, so sizeof on the destination
  // field sets the limit.
  copyToBuffer(to->label, sizeof to->label, from.label);
  to->flags = from.flags;
  to->arrangementType = from.arrangementType;
  copyToBuffer(to->shortLabel, sizeof to->shortLabel, from.shortLabel);
}

// Copies field by field as copyPin does; reserved is written as 0 whatever the plug-in left there.
void copyParameterProperties(const VstParameterProperties& from, VstParameterProperties* to) {
  to->stepFloat = from.stepFloat;
  to->smallStepFloat = from.smallStepFloat;
  to->largeStepFloat = from.largeStepFloat;
  copyToBuffer(to->label, sizeof to->label, from.label);
  to->flags = from.flags;
  to->minInteger = from.minInteger;
  to->maxInteger = from.maxInteger;
  to->stepInteger = from.stepInteger;
  to->largeStepInteger = from.largeStepInteger;
  copyToBuffer(to->shortLabel, sizeof to->shortLabel, from.shortLabel);
  to->displayIndex = from.displayIndex;
  to->category = from.category;
  to->numParametersInCategory = from.numParametersInCategory;
  to->reserved = 0;
  copyToBuffer(to->categoryLabel, sizeof to->categoryLabel, from.categoryLabel);
}

// MIDI program records come in with the host's indices filled in and go back
// with the answer; the name is cut to its field.
template <typename Record>
Record takeIn(const void* hostRecord) {
  // Starts zeroed, so with a null host pointer the plug-in still gets a defined record, only with
  // zero indices.
  Record local{};
  // Only the bytes before name are copied, that is the leading index the host sets; the name and
  // later fields are never read from the host.
  if (hostRecord != nullptr) std::memcpy(&local, hostRecord, offsetof(Record, name));
  return local;
}

void giveBack(const MidiProgramName& from, void* hostRecord) {
  // A null host record gets nothing back, though the plug-in was still asked.
  if (hostRecord == nullptr) return;
  auto* to = static_cast<MidiProgramName*>(hostRecord);
  to->thisProgramIndex = from.thisProgramIndex;
  copyToBuffer(to->name, sizeof to->name, from.name);
  to->midiProgram = from.midiProgram;
  to->midiBankMsb = from.midiBankMsb;
  to->midiBankLsb = from.midiBankLsb;
  to->reserved = 0;
  to->parentCategoryIndex = from.parentCategoryIndex;
  to->flags = from.flags;
}

void giveBack(const MidiProgramCategory& from, void* hostRecord) {
  if (hostRecord == nullptr) return;
  auto* to = static_cast<MidiProgramCategory*>(hostRecord);
  to->thisCategoryIndex = from.thisCategoryIndex;
  copyToBuffer(to->name, sizeof to->name, from.name);
  to->parentCategoryIndex = from.parentCategoryIndex;
  to->flags = from.flags;
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

VstPlugCategory AudioEffectX::getPlugCategory() {
  // Only the synth flag is consulted: with effFlagsIsSynth set the answer is kPlugCategSynth,
  // otherwise kPlugCategUnknown; other categories need an override.
  return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      // The index is checked first, so canParameterBeAutomated sees only valid parameters; its
      // default of true makes every valid index automatable.
      return isParameterIndex(index) && canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return ptr != nullptr && isParameterIndex(index) && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed: {
      if (ptr == nullptr) return 0;
      ScratchText scratch;
      // value carries the category and index the program, matching the argument order of
      // getProgramNameIndexed.
      const bool known = getProgramNameIndexed(static_cast<VstInt32>(value), index, scratch.text);
      // Unlike the name queries below, an unknown program still writes an empty text into the
      // host's buffer.
      copyToBuffer(static_cast<char*>(ptr), kVstMaxProgNameLen, known ? scratch.text : "");
      return known ? 1 : 0;
    }
    case effCopyProgram:
      return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
    case effGetOutputProperties: {
      if (ptr == nullptr) return 0;
      VstPinProperties local{};
      // The plug-in fills a zeroed local record; the host's record is written only when the answer
      // is true and otherwise stays as the host left it.
      const bool known = opcode == effGetInputProperties ? getInputProperties(index, &local)
                                                         : getOutputProperties(index, &local);
      if (known) copyPin(local, static_cast<VstPinProperties*>(ptr));
      return known ? 1 : 0;
    }
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
      // The input arrangement travels in the integer value and the output in ptr; both are passed
      // on unchecked, null included.
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effGetSpeakerArrangement:
      // Same layout as the set request, but both carry pointers to pointers the plug-in fills.
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString: {
      if (ptr == nullptr) return 0;
      ScratchText scratch;
      bool known = false;
      // The effect name's size is the default; vendor and product strings replace it below.
      int size = kVstMaxEffectNameLen;
      if (opcode == effGetEffectName) {
        known = getEffectName(scratch.text);
      } else if (opcode == effGetVendorString) {
        known = getVendorString(scratch.text);
        size = kVstMaxVendorStrLen;
      } else {
        known = getProductString(scratch.text);
        size = kVstMaxProductStrLen;
      }
      // When the plug-in answers false the host buffer is left unchanged.
      if (known) copyToBuffer(static_cast<char*>(ptr), static_cast<std::size_t>(size), scratch.text);
      return known ? 1 : 0;
    }
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      // The headless-editor selector is taken here and never reaches vendorSpecific; without an
      // editor it answers 0.
      if (index == lumo::vst2::kHeadlessEditorSelector) return editor != nullptr ? editor->headlessRequest(value, ptr) : 0;
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      return ptr != nullptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
      return getTailSize();
    case effGetParameterProperties: {
      // Unlike the pin queries, the index is checked against numParams before the plug-in is
      // asked.
      if (ptr == nullptr || !isParameterIndex(index)) return 0;
      VstParameterProperties local{};
      const bool known = getParameterProperties(index, &local);
      if (known) copyParameterProperties(local, static_cast<VstParameterProperties*>(ptr));
      return known ? 1 : 0;
    }
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
      if (editor == nullptr) return 0;
      // index, value and opt fill the key record's three fields in order, value and opt narrowed
      // to one byte each, so opt 2.0f becomes 2.
      VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
      return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
      return editor != nullptr && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effSetViewPosition:
      return setViewPosition(index, static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetMidiProgramName: {
      // The host's record comes in with its index, the plug-in fills the local copy and the same
      // host record gets the result; the plug-in's integer answer is returned as it is.
      auto local = takeIn<MidiProgramName>(ptr);
      const VstInt32 answer = getMidiProgramName(index, &local);
      giveBack(local, ptr);
      return answer;
    }
    case effGetCurrentMidiProgram: {
      auto local = takeIn<MidiProgramName>(ptr);
      // The default getCurrentMidiProgram answer of -1 reaches the host unchanged.
      const VstInt32 answer = getCurrentMidiProgram(index, &local);
      giveBack(local, ptr);
      return answer;
    }
    case effGetMidiProgramCategory: {
      auto local = takeIn<MidiProgramCategory>(ptr);
      const VstInt32 answer = getMidiProgramCategory(index, &local);
      giveBack(local, ptr);
      return answer;
    }
    case effHasMidiProgramsChanged:
      return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName: {
      if (ptr == nullptr) return 0;
      auto* hostKey = static_cast<MidiKeyName*>(ptr);
      // Only the program index and key number are taken from the host record; an unknown key still
      // writes an empty key name.
      MidiKeyName local{};
      local.thisProgramIndex = hostKey->thisProgramIndex;
      local.thisKeyNumber = hostKey->thisKeyNumber;
      const bool known = getMidiKeyName(index, &local);
      copyToBuffer(hostKey->keyName, sizeof hostKey->keyName, known ? local.keyName : "");
      return known ? 1 : 0;
    }
    case effBeginSetProgram:
      return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
      return endSetProgram() ? 1 : 0;
    case effShellGetNextPlugin: {
      if (ptr == nullptr) return 0;
      ScratchText scratch;
      // The name is copied into the host's buffer whatever ID is returned.
      const VstInt32 id = getNextShellPlugin(scratch.text);
      copyToBuffer(static_cast<char*>(ptr), kVstMaxProductStrLen, scratch.text);
      return id;
    }
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetTotalSampleToProcess:
      // The default setTotalSampleToProcess hands the value back unchanged.
      return setTotalSampleToProcess(static_cast<VstInt32>(value));
    case effSetPanLaw:
      return setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effBeginLoadBank:
      return ptr != nullptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effBeginLoadProgram:
      return ptr != nullptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effSetProcessPrecision:
      return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // Base opcodes and unknown ones go to AudioEffect::dispatcher, which answers 0 for those it
      // does not handle either.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

// ---- Calls to the host --------------------------------------------------------------

bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

// As with beginEdit, any nonzero host answer counts as true, and no host means false.
bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  // The width travels as the index argument and the height as the value.
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

// The filter travels as the value argument.
void AudioEffectX::wantEvents(VstInt32 filter) { callHost(audioMasterWantMidi, 0, filter); }

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The host answers with the record's address in its integer return; no host or a 0 answer gives
  // null.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

namespace {

// Host strings arrive in a generous buffer of ours and are cut to the
// caller's documented size.
bool hostText(VstIntPtr answer, const char* scratch, char* text, int size) {
  if (text == nullptr) return false;
  // A zero answer still writes an empty text, so the caller's buffer does not keep its old
  // content.
  copyToBuffer(text, static_cast<std::size_t>(size), answer != 0 ? scratch : "");
  return answer != 0;
}

}  // namespace

bool AudioEffectX::getHostVendorString(char* text) {
  ScratchText scratch;
  // The host is asked even when text is null; hostText then drops the answer.
  const VstIntPtr answer = callHost(audioMasterGetVendorString, 0, 0, scratch.text);
  return hostText(answer, scratch.text, text, kVstMaxVendorStrLen);
}

bool AudioEffectX::getHostProductString(char* text) {
  ScratchText scratch;
  const VstIntPtr answer = callHost(audioMasterGetProductString, 0, 0, scratch.text);
  return hostText(answer, scratch.text, text, kVstMaxProductStrLen);
}

VstInt32 AudioEffectX::getHostVendorVersion() { return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion)); }

VstInt32 AudioEffectX::canHostDo(char* text) {
  if (text == nullptr) return 0;
  const VstIntPtr answer = callHost(audioMasterCanDo, 0, 0, text);
  // Any positive answer becomes 1 and any negative one -1: a host answering 5 gives 1, and -3
  // gives -1.
  return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Null events are not sent and answer false.
  return events != nullptr && callHost(audioMasterProcessEvents, 0, 0, events) != 0;
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
  return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState() { return static_cast<VstInt32>(callHost(audioMasterGetAutomationState)); }

VstInt32 AudioEffectX::getInputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetInputLatency)); }

VstInt32 AudioEffectX::getOutputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency)); }

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg) {
  return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}

double AudioEffectX::updateSampleRate() {
  // The host returns the rate as an integer, so only whole rates arrive; 48000 goes through the
  // virtual setSampleRate, so overrides see it, and 48000.0 is returned.
  const VstIntPtr rate = callHost(audioMasterGetSampleRate);
  if (rate > 0) setSampleRate(static_cast<float>(rate));
  return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
  const VstIntPtr size = callHost(audioMasterGetBlockSize);
  // Same rule as updateSampleRate: 512 goes through setBlockSize and is returned, while 0 keeps
  // the stored blockSize, 1024 unless set before.
  if (size > 0) setBlockSize(static_cast<VstInt32>(size));
  return blockSize;
}
