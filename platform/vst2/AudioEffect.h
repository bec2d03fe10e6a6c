#pragma once
// Base class of a VST 2.4 plug-in object. It fills the AEffect record the host
// sees and turns the host's calls (dispatcher opcodes, parameter and audio
// callbacks) into the virtual operations below. AudioEffectX adds the
// extended operations of the interface.
//
// Every entry from the host is null-safe: requests on a null effect, with null
// pointers or out-of-range indices answer 0 and touch nothing, and texts
// handed back are cut to the interface's buffer sizes.

#include "platform/vst2/VstInterface.h"
#include "platform/vst2/VstStrings.h"

class AEffEditor;

// Size of the scratch buffer the dispatcher hands to the text queries; what a
// plug-in writes there is cut to the host's buffer size afterwards.
constexpr int kVstScratchTextLen = 256;
// Bytes the host receives for a parameter name (effGetParamName). The
// interface's nominal 8 bytes cannot hold usual names; hosts provide at least
// this much.
constexpr int kVstParamNameBufferLen = 16;

class AudioEffect {
public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  // Deletes the editor.
  virtual ~AudioEffect();

  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // The record handed to the host.
  AEffect* getAeffect() { return &cEffect; }

  // Translates one host request into the virtual calls below. effClose is
  // handled by the AEffect entry, which deletes the object afterwards.
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  // ---- Life cycle ----
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}

  // ---- Audio ----
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  // Accumulating variant: adds into the outputs.
  virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {}
  virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

  virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
  virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }
  virtual float getSampleRate() { return sampleRate; }
  virtual VstInt32 getBlockSize() { return blockSize; }

  // ---- Parameters ----
  virtual void setParameter(VstInt32 index, float value) {}
  virtual float getParameter(VstInt32 index) { return 0.0f; }
  // Sets the parameter and tells the host (audioMasterAutomate).
  virtual void setParameterAutomated(VstInt32 index, float value);
  virtual void getParameterLabel(VstInt32 index, char* label) { empty(label); }
  virtual void getParameterDisplay(VstInt32 index, char* text) { empty(text); }
  virtual void getParameterName(VstInt32 index, char* text) { empty(text); }
  virtual float getVu() { return 0.0f; }

  // ---- Programs and state ----
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual void setProgramName(char* name) {}
  virtual void getProgramName(char* name) { empty(name); }
  // Points *data at the state and answers its size in bytes.
  virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
  virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

  // ---- Editor ----
  virtual void setEditor(AEffEditor* newEditor);
  virtual AEffEditor* getEditor() { return editor; }

  // ---- Host ----
  // The host's VST version (audioMasterVersion), 1 when it gives none.
  virtual VstInt32 getMasterVersion();
  // Unique identifier of the plug-in the host is creating (shell plug-ins).
  virtual VstInt32 getCurrentUniqueId();
  // Lets the host run its idle work (audioMasterIdle).
  virtual void masterIdle();

  // ---- Description of the effect (AEffect fields) ----
  virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
  virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
  virtual void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
  virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }

  // Null-safe AEffect entries: they find the object through AEffect::object.
  static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt);
  static float getParameterClass(AEffect* e, VstInt32 index);
  static void setParameterClass(AEffect* e, VstInt32 index, float value);
  static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
  static void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
  static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames);

protected:
  void setFlag(VstInt32 flag, bool state) {
    if (state) cEffect.flags |= flag;
    else cEffect.flags &= ~flag;
  }
  bool isParameterIndex(VstInt32 index) const { return index >= 0 && index < numParams; }
  static void empty(char* text) {
    if (text != nullptr) text[0] = '\0';
  }
  // Calls the host, 0 when there is none.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);

  float sampleRate = 44100.0f;
  AEffEditor* editor = nullptr;
  audioMasterCallback audioMaster = nullptr;
  VstInt32 numPrograms = 0;
  VstInt32 numParams = 0;
  VstInt32 curProgram = 0;
  VstInt32 blockSize = 1024;
  AEffect cEffect{};

private:
  friend class AEffEditor;
  // Forgets the editor without deleting it (the editor is being destroyed).
  void detachEditor(AEffEditor* leaving);
};
