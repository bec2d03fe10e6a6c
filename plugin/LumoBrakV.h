#pragma once
// The instrument's VST 2.4 plug-in object: one per plug-in slot the host
// opens. It owns the engine, the control manager, the parameter table, its
// program record, its file settings and its editor, and joins the preset
// library and preferences shared by every instance of the process.

#include <atomic>
#include <cstdint>
#include <memory>

#include "editor/LumoBrakVEdit.h"
#include "engine/CLumo.h"
#include "engine/EngineMessage.h"
#include "plugin/ControlManager.h"
#include "plugin/MidiNRPNListener.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProgramRecord.h"
#include "platform/vst2/AudioEffectX.h"
#include "presets/PresetTreeListener.h"
#include "soundmap/SoundMapSupportImpl.h"

namespace lumo::presets {
class PresetFileSettings;
}
using lumo::presets::PresetFileSettings;

class LumoBrakV : public AudioEffectX,
                  public PresetTreeListener,
                  public SoundMapSupportImpl,
                  public MidiNRPNListener,
                  public ControlMapHandler,
                  public IEditorHost {
 public:
  static constexpr VstInt32 kNumPrograms = 1;
  static constexpr VstInt32 kNumHostParameters = 48;
  static constexpr VstInt32 kUniqueId = ('L' << 16) | ('U' << 8) | 'J';
  static constexpr VstInt32 kVendorVersion = 2600;
  static constexpr int kNameBufferSize = 24;
  static constexpr int kNoteQueueLength = 128;

  explicit LumoBrakV(audioMasterCallback audioMaster);
  ~LumoBrakV() override;

  // True when this instance could not be completed (its editor could not be
  // created); the factory then deletes it and gives the host null.
  bool constructionFailed() const { return constructionFailed_; }

  // ---- Identity and queries ----
  bool getEffectName(char* name) override;
  bool getProductString(char* text) override;
  bool getVendorString(char* text) override;
  VstInt32 getVendorVersion() override { return kVendorVersion; }
  VstInt32 canDo(char* text) override;
  bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
  void getParameterName(VstInt32 index, char* text) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  float getParameter(VstInt32 index) override;
  bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override { return false; }
  float getVu() override { return 0.5f; }
  VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) override { return -1; }
  VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current) override { return -1; }
  VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) override { return 0; }
  bool hasMidiProgramsChanged(VstInt32 channel) override { return false; }
  bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override { return false; }

  // ---- Host state ----
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override { AudioEffectX::setBlockSize(size); }

  // ---- Parameters ----
  void setParameter(VstInt32 index, float value) override;

  // ---- Programs ----
  void getProgramName(char* name) override;
  void setProgramName(char* name) override;

  // ---- Audio and MIDI ----
  VstInt32 processEvents(VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

  // ---- Library and control-map callbacks ----
  void banksChanged() override {}
  void subBanksChanged() override {}
  void presetsChanged() override {}
  void onNrpn(int number, int value) override {}
  void onPitchBendRange(int semitones) override {}
  void applyControlMapValue(int index, float value) override { setParameter(index, value); }

  // ---- Services for the editor ----
  bool hostNeedsExtraHeight() override { return false; }
  ILumoBrakVEdit* getEditorInterface();
  void composeProgramName();
  void splitProgramName();

  // ---- Inspection (tests, the editor) ----
  lumo::plugin::ProgramRecord* currentRecord() { return programRecords_.get(); }
  const lumo::plugin::ParameterTable& parameterTable() const { return parameterTable_; }
  CLumo& engine() { return engine_; }
  PresetFileSettings* presetFileSettings() const { return presetFileSettings_; }
  bool isEngineReady() const { return engineReady_; }

  // Test hook: makes the next editor creation fail as if it could not be built.
  static void failNextEditorCreationForTests();

 private:
  void initEngineState();
  void loadFirstPresets();
  void queueNoteEvent(int note, int velocity, int channel, int frame);
  void onNoteEvent(int note, int velocity, int channel);
  void renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate);

  // Members in the order the instrument relies on.
  int32_t freqEcoutValue_ = 0;
  int32_t programChangePending_ = 0;
  int32_t numOutputPins_ = 2;
  std::unique_ptr<lumo::plugin::ProgramRecord> programRecords_;
  int32_t numProgramRecords_ = 0;
  float engineSampleRate_ = 44100.0f;
  float inverseSampleRate_ = 1.0f / 44100.0f;
  std::atomic<int32_t> engineReady_{0};
  double tempo_ = 120.0;
  std::atomic<int32_t> midiActivity_{0};
  CLumo engine_;
  ControlManager controlManager_;
  lumo::plugin::ParameterTable parameterTable_;

  // Note queue of the current host block.
  int32_t queuedNote_[kNoteQueueLength] = {};
  int32_t queuedVelocity_[kNoteQueueLength] = {};
  int32_t queuedChannel_[kNoteQueueLength] = {};
  int32_t queuedFrame_[kNoteQueueLength] = {};
  int32_t queueCount_ = 0;
  int32_t queueReadIndex_ = 0;

  int32_t midiChannelFilter_ = -1;

  // Preset position in the library.
  int32_t bankIndex_ = 0;
  int32_t subBankIndex_ = 0;
  int32_t presetIndex_ = 0;
  int32_t bankCountCache_ = 0;
  int32_t subBankCountCache_ = 0;
  int32_t presetCountCache_ = 0;
  char currentBankName_[kNameBufferSize] = {};
  char currentSubBankName_[kNameBufferSize] = {};
  char currentPresetName_[kNameBufferSize] = {};
  char savedBankName_[kNameBufferSize] = {};
  char savedSubBankName_[kNameBufferSize] = {};
  char savedPresetName_[kNameBufferSize] = {};

  std::atomic<int32_t> sampleRateChanging_{0};
  int32_t blocksSinceClock_ = 0;
  int32_t viewX_ = 0;
  int32_t viewY_ = 0;
  int32_t inProcess_ = 0;
  int32_t repushing_ = 0;
  int32_t panelPage_ = 0;
  PresetFileSettings* presetFileSettings_ = nullptr;
  float* motionMarkers_ = nullptr;

  bool constructionFailed_ = false;
  bool countedInstance_ = false;
};
