#pragma once
// What the plug-in offers its editor (VstInstInterface and
// ILumoBrakVServices): a facade over the plug-in's collaborators. Parameters
// and the host's edit gestures go through the plug-in object as the host's
// would; notes to MIDI input; the learn window to the control maps; the
// motion recorder's data to its tracks; the preset library to the preset
// operations. It keeps the editor's state while the window is closed (page,
// view position) and what the formant grid last showed. All of it runs on
// the GUI thread and, but for the motion recorder's copies, never blocks on
// the audio thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "plugin/controlmaps/ControlManager.h"
#include "plugin/api/ISoundMapSupport.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/midi/MidiInput.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/sound/MotionTracks.h"
#include "plugin/sound/ParameterDispatch.h"

class LumoBrakV;
class LumoBrakVEdit;

namespace lumo::plugin {

struct TestAccess;

class EditorServices final : public ILumoBrakVServices {
 public:
  struct Collaborators {
    LiveProgram& program;
    EngineLink& link;
    MidiInput& midi;
    MotionTracks& motion;
    ControlManager& controls;
    PresetSession& presets;
    ISoundMapSupport& soundMap;
  };
  EditorServices(LumoBrakV& plugin, const Collaborators& collaborators);
  EditorServices(const EditorServices&) = delete;
  EditorServices& operator=(const EditorServices&) = delete;

  // The plug-in's editor over these services, or null when it cannot be
  // built (the instance then refuses to start).
  LumoBrakVEdit* createEditor();

  // ---- VstInstInterface ----
  void setParameter(int32_t index, float value) override;
  void setParameterAutomated(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void emptyOperation3() override {}
  int32_t zeroQuery4() override { return 0; }
  void onNoteEvent(int note, int velocity, int channel) override { midi_.onNoteEvent(note, velocity, channel); }
  const char* formatParameterValue(int index) override { return program_.formatParameterValue(index); }
  const char* getDisplayLabel(int index) override { return program_.parameterTable().getLabel(index); }
  void setEditedParameter(int index) override { controls_.setEditedParameter(index); }
  void emptyOperation9() override {}
  bool isLearnable(int index) override { return program_.parameterTable().isLearnable(index); }
  bool beginEdit(int32_t index) override;
  bool endEdit(int32_t index) override;
  bool sizeWindow(int32_t width, int32_t height) override;
  bool getVendorString(char* text) override;
  bool getHostVendorString(char* text) override;
  lumo::presets::PresetFileSettings* getPresetFileSettings() override;

  // ---- Operations without effect ----
  void emptyOperation152() override {}
  int32_t minusOneQuery153() override { return -1; }
  void emptyOperation154() override {}
  void emptyOperation155() override {}
  bool falseQuery156() override { return false; }

  // ---- MIDI learn ----
  void assignControl(int32_t type, int32_t controller, int32_t parameter) override;
  void unassignParameter(int32_t parameter) override { controls_.unassignParameter(parameter); }
  void setAssignmentMin(float value) override;
  float getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) override;
  void setAssignmentMax(float value) override;
  float getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) override;
  bool isLearnModeOn() override { return controls_.isLearnModeOn(); }
  IControlManager& controlManager() override { return controls_; }

  // ---- Host detection ----
  bool isHostOfFamily(HostFamily family) override;
  bool hostNeedsExtraHeight() override { return false; }

  // ---- Motion recorder ----
  int32_t getMotionQuantize(int track) override { return link_.engine().getMotionQuantize(track); }
  const float* getMotionPlayHistory(int track) override { return motion_.getMotionPlayHistory(track); }
  const float* getMotionCurveData(int track) override { return motion_.getMotionCurveData(track); }
  int32_t getMotionCurveLength() override { return MotionCurve::kPointCount; }
  int32_t getMotionRecordState(int track) override { return link_.engine().getMotionRecordState(track); }
  void setMotionCurveData(int track, const float* points) override { motion_.setMotionCurveData(track, points); }
  void storeMotionCurve(int track, const float* points) override { motion_.storeMotionCurve(track, points); }
  void armFirstEmptyMotionTrack() override { motion_.armFirstEmptyMotionTrack(); }
  const float* getMotionMarkers() override { return motion_.getMotionMarkers(); }

  // ---- Meters and the formant grid ----
  int32_t takeMidiActivity() override { return midi_.takeMidiActivity(); }
  int32_t getVoiceGate(int voice) override { return link_.engine().getVoiceGate(voice); }
  bool takeExternalInputOverload() override { return link_.engine().takeExternalInputOverload(); }
  bool getFormantPoint(int index, float& x, float& y) override;
  bool getFormantCursorRadius(float& radius) override { return link_.engine().getFormantCursorRadius(radius); }
  bool takeEngineMessage(int32_t message[4]) override;

  // ---- Editor state ----
  int32_t getPanelPage() override { return panelPage_; }
  void setPanelPage(int32_t page) override { panelPage_ = page; }
  void getViewPosition(int32_t& x, int32_t& y) override;
  // Also the host's view position; answers true.
  bool setViewPosition(int32_t x, int32_t y) override;

  // ---- Preset library ----
  void synchronisePresetLibrary() override;
  bool hasBankNamed(const char* name) override;
  int32_t currentBankIndex() const override;
  int32_t currentSubBankIndex() const override;
  int32_t currentPresetIndex() const override;
  int32_t cachedPresetCount() const override;
  int32_t bankCount() const override;
  int32_t subBankCount(int32_t bank) const override;
  int32_t presetCount(int32_t bank, int32_t subBank) const override;
  bool isUserBank(int32_t bank) const override;
  void copyBankName(char* buffer, int32_t bank) const override;
  void copySubBankName(char* buffer, int32_t subBank, int32_t bank) const override;
  void copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const override;
  void selectPresetInSubBank(int32_t preset) override;
  int32_t selectPreset(int32_t bank, int32_t subBank, int32_t preset) override;
  int32_t savePresetText() override;
  int32_t saveAsNewBank() override;
  int32_t saveAsNewSubBank(int32_t bank) override;
  int32_t saveAsNewPreset(int32_t bank, int32_t subBank) override;
  int32_t deleteBank(int32_t bank) override;
  int32_t deleteSubBank(int32_t bank, int32_t subBank) override;
  int32_t deletePreset(int32_t bank, int32_t subBank, int32_t preset) override;
  int32_t exportBank(lumo::presets::CCPFileIO* file) override;
  int32_t exportSubBank(lumo::presets::CCPFileIO* file) override;
  int32_t exportPreset(lumo::presets::CCPFileIO* file) override;
  int32_t importBankFileFromEditor(lumo::presets::CCPFileIO* file) override;
  void copyCurrentNames(char* bank, char* subBank, char* preset) const override;
  void setCurrentNames(const char* bank, const char* subBank, const char* preset) override;
  bool bankHasSubBank(const char* name, int32_t bank) const override;
  bool subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const override;
  int32_t savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) override;
  void addPresetTreeListener(PresetTreeListener* listener) override;
  void removePresetTreeListener(PresetTreeListener* listener) override;

  // ---- The tool bar's "Sound MAP" window ----
  std::unique_ptr<ISoundMapWindow> createSoundMapWindow() override;

 private:
  friend struct TestAccess;
  // Set by a test: the next editor fails to build, as if it threw.
  static std::atomic<bool> failNextCreation_;

  LumoBrakV& plugin_;
  LiveProgram& program_;
  EngineLink& link_;
  MidiInput& midi_;
  MotionTracks& motion_;
  ControlManager& controls_;
  PresetSession& presets_;
  ISoundMapSupport& soundMap_;

  int32_t viewX_ = 0;
  int32_t viewY_ = 0;
  int32_t panelPage_ = 0;
  // The formant points as the editor last read them, to tell it what changed.
  struct FormantShown {
    bool valid = false;
    float x = 0.0f;
    float y = 0.0f;
  };
  FormantShown formantShown_[ParameterDispatch::kFormantListenerPoint + 1] = {};
};

}  // namespace lumo::plugin
