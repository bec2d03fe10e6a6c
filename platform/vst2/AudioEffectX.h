#pragma once
// The extended plug-in base: events, pins, names, MIDI programs, editor keys
// and the host queries of the 2.x interface on top of AudioEffect.

#include "platform/vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  ~AudioEffectX() override = default;

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // ---- Description ----
  virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
  // No sound when the input is silent: the host may stop calling process.
  virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

  // ---- Events ----
  // The host's events for the next block; the answer is ignored by most hosts.
  virtual VstInt32 processEvents(VstEvents* events) { return 0; }

  // ---- Parameters ----
  virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
  virtual bool string2parameter(VstInt32 index, char* text) { return false; }
  virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* p) { return false; }

  // ---- Programs ----
  virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
  virtual bool copyProgram(VstInt32 destination) { return false; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }
  virtual VstInt32 beginLoadBank(VstPatchChunkInfo* ptr) { return 0; }
  virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* ptr) { return 0; }

  // ---- Pins and processing set-up ----
  virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput, VstSpeakerArrangement* pluginOutput) {
    return false;
  }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput) {
    return false;
  }
  virtual bool setBypass(bool onOff) { return false; }
  virtual bool setProcessPrecision(VstInt32 precision) { return false; }
  virtual bool setPanLaw(VstInt32 type, float val) { return false; }
  virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }
  virtual VstInt32 getNumMidiInputChannels() { return 0; }
  virtual VstInt32 getNumMidiOutputChannels() { return 0; }
  // Samples of sound after the input stops; 0 means the host's default, 1 none.
  virtual VstInt32 getTailSize() { return 0; }

  // ---- Identity ----
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstPlugCategory getPlugCategory();
  virtual VstInt32 getVstVersion() { return kVstVersion; }
  virtual VstInt32 getNextShellPlugin(char* name) { return 0; }
  // 1 yes, -1 no, 0 don't know.
  virtual VstInt32 canDo(char* text) { return 0; }
  virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) { return 0; }
  // The host tells where the editor's view stands (effSetViewPosition: index x, value y).
  virtual bool setViewPosition(VstInt32 x, VstInt32 y) { return false; }

  // ---- MIDI programs ----
  virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* midiProgramName) { return 0; }
  virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* currentProgram) { return -1; }
  virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) { return 0; }
  virtual bool hasMidiProgramsChanged(VstInt32 channel) { return false; }
  virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) { return false; }

  // ---- Host queries and notifications ----
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);
  virtual bool sizeWindow(VstInt32 width, VstInt32 height);
  virtual bool ioChanged();
  virtual bool updateDisplay();
  // Asks the host for MIDI input (audioMasterWantMidi).
  virtual void wantEvents(VstInt32 filter = 1);
  // The host's time information, null when it has none. filter: the
  // VstTimeInfoFlags the caller needs.
  virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
  virtual bool getHostVendorString(char* text);
  virtual bool getHostProductString(char* text);
  virtual VstInt32 getHostVendorVersion();
  // The host's answer to a canDo text: 1 yes, -1 no, 0 don't know.
  virtual VstInt32 canHostDo(char* text);
  virtual bool sendVstEventsToHost(VstEvents* events);
  virtual VstInt32 getCurrentProcessLevel();
  virtual VstInt32 getAutomationState();
  virtual VstInt32 getInputLatency();
  virtual VstInt32 getOutputLatency();
  virtual VstIntPtr hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg);
  // Reads the host's sample rate (block size) into this object and answers
  // it; the stored value stays when the host gives none.
  virtual double updateSampleRate();
  virtual VstInt32 updateBlockSize();
};
