#pragma once
// The instrument's VST 2.4 plug-in object: one per plug-in slot the host
// opens. It owns the engine, the control manager, the parameter table, its
// program record, its file settings and its editor, and joins the preset
// library and preferences shared by every instance of the process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/CLumo.h"
#include "engine/core/EngineMessage.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/ControlManager.h"
#include "plugin/EditorServices.h"
#include "plugin/SoundMapSupportImpl.h"
#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/midi/MidiInput.h"
#include "plugin/midi/MidiPresetSelection.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/EngineThread.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/sound/MotionTracks.h"
#include "plugin/sound/ParameterDispatch.h"
#include "plugin/sound/PresetPositionWorker.h"
#include "plugin/sound/RecordLock.h"
#include "plugin/vendor/VendorCalls.h"
#include "presets/PresetTreeListener.h"
#include "presets/UserDialogs.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
}
using lumo::presets::PresetFileSettings;

class LumoBrakV : public AudioEffectX,
                  public PresetTreeListener,
                  public SoundMapSupportImpl {
 public:
  static constexpr VstInt32 kNumPrograms = 1;
  static constexpr VstInt32 kNumHostParameters = 48;
  static constexpr VstInt32 kUniqueId = ('L' << 16) | ('U' << 8) | 'J';
  static constexpr VstInt32 kVendorVersion = 2600;
  static constexpr int kNameBufferSize = 24;
  // Room for the current and saved names: any name a library entry can
  // bear, so a long name still finds its entry again.
  static constexpr int kPresetNameCapacity = 256;
  // Name copies handed to the editor: at most 31 bytes and a NUL.
  static constexpr int kNameCopySize = 32;

  explicit LumoBrakV(audioMasterCallback audioMaster);
  // The object holds the engine (about 200 kB, zeroed as it is built): its
  // pages are mapped in one call first, as are the engine's blocks.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* object) noexcept;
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

  // ---- Vendor-specific calls (plugin/vendor/VendorCalls.h) ----
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
    return vendor_.vendorSpecific(index, value, ptr, opt, editor);
  }

  // ---- Host state ----
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override { AudioEffectX::setBlockSize(size); }

  // ---- Parameters (LumoBrakVParameters.cpp) ----
  void setParameter(VstInt32 index, float value) override;
  // Host parameters (0-47) also tell the host; internal ones do not.
  void setParameterAutomated(VstInt32 index, float value) override;
  // Parameters 120-122 (bank, sub-bank, preset position). On the audio thread
  // the work is handed to the preset worker; elsewhere it is done at once.
  void onPresetPositionParameter(int index, float value);
  // Moves the preset position and loads a preset when a program change waits.
  void applyPresetPosition(int index, float value);

  // ---- Programs and state chunk (LumoBrakVPrograms.cpp) ----
  void getProgramName(char* name) override;
  void setProgramName(char* name) override;
  void setProgram(VstInt32 program) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  bool copyProgram(VstInt32 destination) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
  void resetProgram();
  // Replaces the record by a chunk's values (the caller owns the record and
  // keeps the audio out); answers the control map the chunk names.
  int32_t restoreChunk(const void* data, VstInt32 byteSize, int32_t defaultControlMapId);

  // ---- Audio and MIDI ----
  VstInt32 processEvents(VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

  // ---- Preset library (LumoBrakVPresets.cpp) ----
  // Told by the library after its lists changed: the position is found again
  // by the saved names; nothing is loaded.
  void banksChanged() override;
  void subBanksChanged() override;
  void presetsChanged() override;
  int32_t currentBankIndex() const { return bankIndex_; }
  int32_t currentSubBankIndex() const { return subBankIndex_; }
  int32_t currentPresetIndex() const { return presetIndex_; }
  int32_t cachedBankCount() const { return bankCountCache_; }
  int32_t cachedSubBankCount() const { return subBankCountCache_; }
  int32_t cachedPresetCount() const { return presetCountCache_; }
  int32_t bankCount() const;
  int32_t subBankCount(int32_t bank) const;
  int32_t presetCount(int32_t bank, int32_t subBank) const;
  bool isUserBank(int32_t bank) const;
  std::string bankName(int32_t bank) const;
  std::string subBankName(int32_t bank, int32_t subBank) const;
  std::string presetName(int32_t bank, int32_t subBank, int32_t preset) const;
  // Copies into kNameCopySize-byte buffers; a negative bank or sub-bank
  // means the current one.
  void copyBankName(char* buffer, int32_t bank) const;
  void copySubBankName(char* buffer, int32_t subBank, int32_t bank) const;
  void copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const;
  // Copies the three current names into kPresetNameCapacity-byte buffers.
  void copyCurrentNames(char* bank, char* subBank, char* preset) const;
  std::string autoloadFolderPath() const;
  bool bankHasSubBank(const char* name, int32_t bank) const;
  bool subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const;

  void setCurrentNames(const char* bank, const char* subBank, const char* preset);
  void selectBankByName(const char* name);
  void selectSubBankByName(const char* name);
  void selectPresetByName(const char* name);
  void selectBank(int32_t bank);
  void selectSubBank(int32_t subBank);
  void selectPresetInSubBank(int32_t preset);
  // Moves to a preset and loads it with the audio silenced.
  int32_t selectPreset(int32_t bank, int32_t subBank, int32_t preset);
  // 0, or 1 when the preset file cannot be opened (the sound is then kept).
  int32_t loadPresetText();
  // 0, or 1 when the preset could not be stored: the user is told, the
  // previous file stays, and a bank this save made is removed again.
  int32_t savePresetText();
  int32_t savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset);
  int32_t saveAsNewBank();
  int32_t saveAsNewSubBank(int32_t bank);
  int32_t saveAsNewPreset(int32_t bank, int32_t subBank);
  // 0, or the library's code when the entry could not be deleted (the user
  // is told; nothing was removed and the position stays).
  int32_t deleteBank(int32_t bank);
  int32_t deleteSubBank(int32_t bank, int32_t subBank);
  int32_t deletePreset(int32_t bank, int32_t subBank, int32_t preset);
  // 0 on success, 1 for a null file or a failed export or import.
  int32_t exportBank(lumo::presets::CCPFileIO* file);
  int32_t exportSubBank(lumo::presets::CCPFileIO* file);
  int32_t exportPreset(lumo::presets::CCPFileIO* file);
  // A corrupted file is reported as `warnings` says (the autoload posts it:
  // no box may hold up the plug-in's construction).
  int32_t importBankFile(lumo::presets::CCPFileIO* file,
                         lumo::presets::WarningDelivery warnings = lumo::presets::WarningDelivery::WaitForUser);
  void addPresetTreeListener(PresetTreeListener* listener);
  void removePresetTreeListener(PresetTreeListener* listener);
  // Imports the bank files of the "autoload" folder that name no bank.
  void autoloadBanks();
  int32_t freqEcoutValue() const { return freqEcoutValue_; }

  // ---- Sound map (LumoBrakVSoundMap.cpp) ----
  ProgramRecord getCurrentProgram() override;
  // Replaces the live program and applies it, with the audio silenced.
  void setCurrentProgram(const ProgramRecord& record) override;
  void notifyPresetChanged() override;
  void closeSoundMap() override;
  PresetFileSettings* getPresetFileSettings() override { return presetFileSettings_; }
  // The walk, load and name by packed identifier, which the vendor calls'
  // test interface shares. Loads the preset the identifier names; one that
  // names none loads nothing.
  int32_t loadPresetAt(int32_t index) override;
  // "" when the identifier names no preset.
  std::string presetNameAt(int32_t index) override;

  // ---- Editor state ----
  // The host's view position, which the editor also keeps; answers true.
  bool setViewPosition(VstInt32 x, VstInt32 y) override { return services_.setViewPosition(x, y); }
  bool hasBankNamed(const char* name) const;
  // The editor as the plug-in talks to it; null when there is none.
  ILumoBrakVEdit* getEditorInterface() { return live_.editor(); }
  void composeProgramName();
  void splitProgramName();

  // ---- Inspection (tests, the editor) ----
  lumo::plugin::ProgramRecord* currentRecord() { return live_.recordPointer(); }
  lumo::plugin::LiveProgram& liveProgram() { return live_; }
  const lumo::plugin::ParameterTable& parameterTable() const { return live_.parameterTable(); }
  ControlManager& controlMaps() { return controlManager_; }
  CLumo& engine() { return engineLink_.engine(); }
  lumo::plugin::EngineLink& engineLink() { return engineLink_; }
  PresetFileSettings* presetFileSettings() const { return presetFileSettings_; }
  bool isEngineReady() const { return engineLink_.isReady(); }
  bool programChangePending() const { return programChangePending_.load() != 0; }
  lumo::plugin::ParameterDispatch& parameterDispatch() { return live_.dispatch(); }
  lumo::plugin::MidiInput& midiInput() { return midi_; }
  lumo::plugin::EditorServices& editorServices() { return services_; }
  // Preset-position work done on the calling thread / handed to the worker.
  int presetPositionsAppliedDirectly() const { return presetPositionsDirect_.load(); }
  int presetPositionsAppliedByWorker() const { return presetPositionsDeferred_.load(); }
  bool waitForPresetWorker(int milliseconds) const { return presetWorker_.waitUntilIdle(milliseconds); }
  // Test hook: the library's counts for MIDI program and bank selection.
  void setPresetCountsForTests(int banks, int subBanks, int presets) {
    bankCountCache_ = banks;
    subBankCountCache_ = subBanks;
    presetCountCache_ = presets;
  }

  // Test hook: makes the next editor creation fail as if it could not be built.
  static void failNextEditorCreationForTests();

 private:
  // Sound-map support (LumoBrakVSoundMap.cpp).
  const lumo::plugin::ParameterTable& soundMapParameterTable() const override { return live_.parameterTable(); }
  ProcessLockImpl* getProcessLock() override { return &live_.processLock(); }
  BankLibrary* soundMapLibrary() const override;
  void setLiveParameter(int index, float value) override { setParameter(index, value); }

  void initEngineState();
  void loadFirstPresets();

  // Preset helpers (LumoBrakVPresets.cpp).
  void refreshAndWrapPosition();
  void storePositionValues();
  // One of the three position parameters (bank, sub-bank, preset) from the
  // current indices and counts.
  void storePositionValue(int index);
  void findPositionBySavedNames();
  void copyLibraryNamesToCurrent();
  // The preset at the current position (wrapped to the library), read into
  // `loaded` as the record would be after its load, with its PARAM_FREQ_ECOUT
  // value; the engine is not told. False, and the position as it was, when
  // its file cannot be opened. Under the library lock.
  bool readPresetAtPosition(lumo::plugin::ProgramRecord& loaded, int32_t& loadedFreqEcout);
  // Makes a read preset the record, with its position and program name,
  // without telling the engine (setProgram does).
  void adoptLoadedPreset(const lumo::plugin::ProgramRecord& loaded, int32_t loadedFreqEcout);
  int32_t exportKind(lumo::presets::CCPFileIO* file, int32_t kind);
  void stopNotesBeforeLoad();
  void renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate);
  void takeHostTempo();
  void performPresetPosition(int index);

  // Members in the order the instrument relies on.
  int32_t freqEcoutValue_ = 0;
  std::atomic<int32_t> programChangePending_{0};
  int32_t numOutputPins_ = 2;
  // What getChunk hands the host: a copy taken under the record lock, valid
  // until the next getChunk.
  std::unique_ptr<lumo::plugin::ProgramRecord> chunkCopy_;
  int32_t numProgramRecords_ = 0;
  lumo::plugin::EngineLink engineLink_{this};
  ControlManager controlManager_;
  // What the sound and MIDI ask of the preset operations: a position
  // parameter's change, the counts at the position, a program change to load.
  struct PresetSide final : lumo::plugin::PresetPositionListener, lumo::plugin::MidiPresetSelection {
    explicit PresetSide(LumoBrakV& owner) : plugin(owner) {}
    void onPresetPositionParameter(int index, float value) override { plugin.onPresetPositionParameter(index, value); }
    int32_t cachedBankCount() const override { return plugin.bankCountCache_; }
    int32_t cachedSubBankCount() const override { return plugin.subBankCountCache_; }
    int32_t cachedPresetCount() const override { return plugin.presetCountCache_; }
    void markProgramChangePending() override { plugin.programChangePending_ = 1; }
    LumoBrakV& plugin;
  } presetSide_{*this};
  lumo::plugin::LiveProgram live_{this, engineLink_, presetSide_, presetWorker_};
  lumo::plugin::VendorCalls vendor_{live_, *this};
  lumo::plugin::MidiInput midi_{this, live_, engineLink_, controlManager_, presetSide_};

  // Preset position in the library, changed under the library lock. The
  // audio thread reads the counts for MIDI program and bank selection, the
  // editor the indices without that lock.
  std::atomic<int32_t> bankIndex_{0};
  std::atomic<int32_t> subBankIndex_{0};
  std::atomic<int32_t> presetIndex_{0};
  std::atomic<int32_t> bankCountCache_{0};
  std::atomic<int32_t> subBankCountCache_{0};
  std::atomic<int32_t> presetCountCache_{0};
  char currentBankName_[kPresetNameCapacity] = {};
  char currentSubBankName_[kPresetNameCapacity] = {};
  char currentPresetName_[kPresetNameCapacity] = {};
  char savedBankName_[kPresetNameCapacity] = {};
  char savedSubBankName_[kPresetNameCapacity] = {};
  char savedPresetName_[kPresetNameCapacity] = {};
  int32_t newBankPending_ = 0;
  int32_t newSubBankPending_ = 0;
  int32_t newPresetPending_ = 0;

  int32_t inProcess_ = 0;
  PresetFileSettings* presetFileSettings_ = nullptr;
  lumo::plugin::MotionTracks motion_{live_, engineLink_};
  lumo::plugin::EditorServices services_{
      *this, {live_, engineLink_, midi_, motion_, controlManager_, *this}};

  std::atomic<int> presetPositionsDirect_{0};
  std::atomic<int> presetPositionsDeferred_{0};
  lumo::plugin::PresetPositionWorker presetWorker_{[this](int index) { performPresetPosition(index); },
                                                  [this] { engine().serviceEffectLines(); }};

  bool constructionFailed_ = false;
  bool countedInstance_ = false;
};
