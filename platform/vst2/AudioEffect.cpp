/*
 * Fills the AEffect record the host holds and routes its C entry points to the virtual AudioEffect
 * operations. Each static entry first recovers the object with objectOf, which checks the magic
 * before trusting AEffect::object, then calls the virtual member inside a try block, so a host
 * call on a null record or one with the wrong magic answers 0. The dispatcher maps opcodes to
 * virtual calls, guarding pointers and indices and cutting text answers through a scratch buffer.
 * The editor base registers itself with its effect when constructed and detaches when destroyed,
 * while the effect deletes the editor it holds when it is destroyed itself.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/ScratchText.h"

#include <cstdint>
#include <cstring>

using lumo::vst::ScratchText;

// Negative counts become 0, so with numPrograms -3 no effSetProgram value passes the range check
// and isParameterIndex rejects every index.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      numPrograms(numPrograms < 0 ? 0 : numPrograms),
      numParams(numParams < 0 ? 0 : numParams) {
  // The magic is what objectOf checks before trusting object, so both are set here; the channel
  // counts and unique ID are defaults that derived classes change through setNumInputs,
  // setNumOutputs and setUniqueID.
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffectClass;
  cEffect.process = processClass;
  cEffect.setParameter = setParameterClass;
  cEffect.getParameter = getParameterClass;
  cEffect.numPrograms = this->numPrograms;
  cEffect.numParams = this->numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  // The static entries find this object again through this field.
  cEffect.object = this;
  cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processClassReplacing;
  cEffect.processDoubleReplacing = processClassDoubleReplacing;
}

AudioEffect::~AudioEffect() {
  // editor is cleared before the delete, so the editor's destructor, calling detachEditor, finds
  // no match and leaves this object alone.
  AEffEditor* leaving = editor;
  editor = nullptr;
  delete leaving;
  cEffect.object = nullptr;
}

// The flag tells the host whether an editor exists; a null editor clears it.
void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::detachEditor(AEffEditor* leaving) {
  // Only the registered editor can unregister, so an older editor destroyed after another took its
  // place leaves the newer one registered.
  if (editor == leaving) setEditor(nullptr);
}

// With no host callback every host query answers 0, which the callers turn into their own
// defaults.
VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// The value is stored first, so when the host reacts to the automation message, getParameter
// already answers the new value.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion() {
  const auto version = static_cast<VstInt32>(callHost(audioMasterVersion));
  return version != 0 ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return static_cast<VstInt32>(callHost(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 1;
    case effSetProgram:
      // Out-of-range programs are dropped silently: with 4 programs, value 4 or -1 never reaches
      // setProgram, and the answer is 0 either way.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName: {
      if (ptr == nullptr) return 0;
      char name[kVstMaxProgNameLen];
      // The host text is copied into a local buffer of kVstMaxProgNameLen bytes, so setProgramName
      // gets a bounded copy it may modify instead of the host's buffer.
      lumo::vst::copyToBuffer(name, sizeof name, static_cast<const char*>(ptr));
      setProgramName(name);
      return 0;
    }
    case effGetProgramName: {
      if (ptr == nullptr) return 0;
      // The plug-in writes into the larger scratch buffer; copyTo then cuts the result to the
      // host's kVstMaxProgNameLen bytes.
      ScratchText scratch;
      getProgramName(scratch.text);
      scratch.copyTo(ptr, kVstMaxProgNameLen);
      return 0;
    }
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
      if (ptr == nullptr) return 0;
      ScratchText scratch;
      // For an index outside 0..numParams-1 the plug-in is not asked, yet the host buffer is still
      // written from the unused scratch.
      if (isParameterIndex(index)) {
        if (opcode == effGetParamLabel) getParameterLabel(index, scratch.text);
        else if (opcode == effGetParamDisplay) getParameterDisplay(index, scratch.text);
        else getParameterName(index, scratch.text);
      }
      // Names get kVstParamNameBufferLen bytes, labels and displays kVstMaxParamStrLen.
      scratch.copyTo(ptr, opcode == effGetParamName ? kVstParamNameBufferLen : kVstMaxParamStrLen);
      return 0;
    }
    case effGetVu:
      // The meter value is scaled to the integer range and truncated: 0.5 gives 16383.5, answered
      // as 16383.
      return static_cast<VstIntPtr>(getVu() * 32767.0f);
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      if (value != 0) resume();
      else suspend();
      return 0;
    case effEditGetRect: {
      if (editor == nullptr) return 0;
      ERect* rect = nullptr;
      const bool known = editor->getRect(&rect);
      // The host's pointer is written even when the editor has no size, so it then receives null.
      if (ptr != nullptr) *static_cast<ERect**>(ptr) = rect;
      return known && rect != nullptr ? 1 : 0;
    }
    case effEditOpen:
      // The base editor's open stores the window but answers false, so this answers 1 only for an
      // editor whose override reports success.
      return editor != nullptr && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor != nullptr) editor->close();
      return 0;
    case effEditIdle:
      if (editor != nullptr) editor->idle();
      return 0;
    case effIdentify:
      return CCONST('N', 'v', 'E', 'f');
    case effGetChunk:
      if (ptr == nullptr) return 0;
      // A nonzero index is passed on as isPreset; the answer is the chunk's size in bytes.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      // A size that is negative or beyond 32 bits cannot describe the host's
      // buffer; reading by it could run past the buffer, so it is refused.
      if (ptr == nullptr || value < 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

// ---- AEffect entries ----------------------------------------------------------
// Exceptions must not cross into the host's C code: they end the request with
// a neutral answer.

namespace {

AudioEffect* objectOf(AEffect* e) {
  // The magic check keeps a record not filled by this class from being cast to AudioEffect.
  if (e == nullptr || e->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(e->object);
}

}  // namespace

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt) {
  AudioEffect* effect = objectOf(e);
  if (effect == nullptr) return 0;
  // effClose is the last request: close() runs through the dispatcher, and the object, with the
  // AEffect record inside it, is deleted even when close() throws, so the host's pointer is no
  // longer valid once this answers 1.
  if (opcode == effClose) {
    try {
      effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
    }
    delete effect;
    return 1;
  }
  try {
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
  AudioEffect* effect = objectOf(e);
  // Indices are checked here, so overrides of getParameter and setParameter see only
  // 0..numParams-1.
  if (effect == nullptr || !effect->isParameterIndex(index)) return 0.0f;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
  AudioEffect* effect = objectOf(e);
  if (effect == nullptr || !effect->isParameterIndex(index)) return;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  AudioEffect* effect = objectOf(e);
  // Inputs may be null and are passed on; only missing outputs or a zero or negative frame count
  // skip the call.
  if (effect == nullptr || outputs == nullptr || sampleFrames <= 0) return;
  try {
    effect->process(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  AudioEffect* effect = objectOf(e);
  if (effect == nullptr || outputs == nullptr || sampleFrames <= 0) return;
  try {
    effect->processReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames) {
  AudioEffect* effect = objectOf(e);
  if (effect == nullptr || outputs == nullptr || sampleFrames <= 0) return;
  try {
    effect->processDoubleReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

// ---- Editor base ----------------------------------------------------------------

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect) {
  // Registration happens in the base constructor, before a derived editor's constructor has run.
  if (effect != nullptr) effect->setEditor(this);
}

AEffEditor::~AEffEditor() {
  if (effect != nullptr) effect->detachEditor(this);
}
