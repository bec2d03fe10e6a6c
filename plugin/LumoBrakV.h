#pragma once
// The instrument's VST 2.4 plug-in object: one per plug-in slot the host
// opens. It adapts the host's calls to the collaborators it owns by name
// (the engine link, the live program, the preset session, MIDI input, the
// control maps, the motion tracks, the vendor calls, the sound map's door and
// the editor's services), owns its file settings and its editor, and joins
// the preset library and preferences shared by every instance of the process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/CLumo.h"
#include "engine/core/EngineMessage.h"
#include "engine/dsp/Allocation.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/controlmaps/ControlManager.h"
#include "plugin/EditorServices.h"
#include "plugin/HostAudioThreadRequests.h"
#include "plugin/HostRenderMode.h"
#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/VstInstInterface.h"
#include "plugin/midi/MidiInput.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/EngineThread.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/sound/MotionTracks.h"
#include "plugin/sound/ParameterDispatch.h"
#include "plugin/sound/PresetPositionWorker.h"
#include "plugin/sound/RecordLock.h"
#include "plugin/soundmapsupport/LiveSoundMapSupport.h"
#include "plugin/vendor/VendorCalls.h"
#include "presets/UserDialogs.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
}
using lumo::presets::PresetFileSettings;

class LumoBrakV final : public AudioEffectX {
 public:
  static constexpr VstInt32 kNumPrograms = 1;
  static constexpr VstInt32 kNumHostParameters = 48;
  static constexpr VstInt32 kUniqueId = ('L' << 16) | ('U' << 8) | 'J';
  static constexpr VstInt32 kVendorVersion = 2600;

  explicit LumoBrakV(audioMasterCallback audioMaster);
  // The object holds the engine (about 250 kB): it takes pages of its own,
  // mapped in one call and kept out of forked children (PageMapping.h), as
  // do the engine's blocks.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* object, std::size_t bytes) noexcept;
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
  void suspend() override;
  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override { AudioEffectX::setBlockSize(size); }

  // ---- Parameters (LumoBrakVParameters.cpp) ----
  void setParameter(VstInt32 index, float value) override;
  // Host parameters (0-47) also tell the host; internal ones do not.
  void setParameterAutomated(VstInt32 index, float value) override;

  // ---- Programs and state chunk (LumoBrakVPrograms.cpp) ----
  void getProgramName(char* name) override;
  void setProgramName(char* name) override;
  void setProgram(VstInt32 program) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  bool copyProgram(VstInt32 destination) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
  void resetProgram();
  // The sound a chunk's bytes give over `current`: a program reset of it
  // (the defaults, the fields they keep, the default control map) under the
  // bytes, every value made safe and held to its range.
  static lumo::plugin::ProgramRecord recordFromChunk(const lumo::plugin::ParameterTable& table,
                                                     const lumo::plugin::ProgramRecord& current, const void* data,
                                                     VstInt32 byteSize, int32_t defaultControlMapId);

  // ---- Calls into the host (LumoBrakVHostCalls.cpp) ----
  // A host's callback may take a lock of the host's that another of its
  // threads holds while it waits for one of ours. So the plug-in calls the
  // host only while the calling thread holds none of our locks: at once
  // when it holds none, else as soon as it lets the last one go (at the
  // latest when the host's call into the plug-in returns).
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
  bool updateDisplay() override;
  // The host hears every host parameter of the sound just applied.
  void hostHearsProgram();
  // Makes the calls that waited, unless this thread holds a lock of ours.
  void makeWaitingHostCalls();

  // ---- Audio and MIDI ----
  VstInt32 processEvents(VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

  // ---- Editor state ----
  // The host's view position, which the editor also keeps; answers true.
  bool setViewPosition(VstInt32 x, VstInt32 y) override { return services_.setViewPosition(x, y); }
  // The editor as the plug-in talks to it; null when there is none.
  ILumoBrakVEdit* getEditorInterface() { return live_.editor(); }

  // ---- Inspection (tests, the editor) ----
  lumo::plugin::ProgramRecord* currentRecord() { return live_.recordPointer(); }
  lumo::plugin::LiveProgram& liveProgram() { return live_; }
  const lumo::plugin::ParameterTable& parameterTable() const { return live_.parameterTable(); }
  ControlManager& controlMaps() { return controlManager_; }
  CLumo& engine() { return engineLink_.engine(); }
  lumo::plugin::EngineLink& engineLink() { return engineLink_; }
  lumo::plugin::EngineThreads& engineThreads() { return threads_; }
  PresetFileSettings* presetFileSettings() const { return presetFileSettings_; }
  bool isEngineReady() const { return engineLink_.isReady(); }
  lumo::plugin::ParameterDispatch& parameterDispatch() { return live_.dispatch(); }
  lumo::plugin::MidiInput& midiInput() { return midi_; }
  lumo::plugin::EditorServices& editorServices() { return services_; }
  lumo::plugin::PresetSession& presetSession() { return session_; }
  const lumo::plugin::PresetSession& presetSession() const { return session_; }
  // What the sound map reaches the instrument by.
  lumo::plugin::LiveSoundMapSupport& soundMap() { return soundMap_; }
  bool waitForPresetWorker(int milliseconds) const { return presetWorker_.waitUntilIdle(milliseconds); }

 private:
  void initEngineState();

  void renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate);
  // The host's tempo, asked outside the audio section (a host's callback);
  // negative when the host gives none.
  double hostTempo();
  // Re-sends every parameter of the record (the caller is rewriting it).
  void applyProgram(VstInt32 program);
  // Applies a program on a thread that may wait.
  void setProgramNow(VstInt32 program);
  // Whether the host renders in real time on this thread, so that a chunk
  // or a program set here, or a state read, must not wait: inside our
  // callbacks, or on one of the host's audio threads (HostRenderMode) where
  // it does not render offline. Any other thread (the host's main thread,
  // an offline renderer's) waits for the sound it sets. Asks the host its
  // process level where the answer can decide: call it holding none of our
  // locks.
  bool rendersInRealTimeHere();
  // effGetChunk where nothing may wait: the state after every chunk the
  // host set, a chunk not landed yet taken as it will land.
  VstInt32 getChunkWithoutWaiting(void** data);
  // Whether the host renders offline on this thread now, so that it may
  // wait for a preset's load (HostRenderMode::waitsForLoads, the host asked
  // its process level where that can decide). A sound MIDI waits for is
  // then put in place before what follows it, this thread waiting for it.
  // Asked where none of our locks is held; allocates nothing.
  bool hostRendersOfflineNow();
  // There: waits for the sounds MIDI waits for and plays what waited.
  void landAwaitedSoundsHere();
  // This thread holds none of our locks the worker needs to land a sound.
  bool mayWaitForTheWorkerHere() const;
  // The host's requests for a sound noted on its audio thread, and those carried out.
  lumo::plugin::SoundRequests hostSoundRequests() const;
  // Sets a chunk on a thread that may wait; values set after `since` come
  // after it, and a chunk of a later `order` that landed first stays.
  // `MayPlayOn`: a chunk the host set on its audio thread, which MIDI may
  // have stopped waiting for (EngineLink::notesPlayOn).
  enum class NotesBefore { End, MayPlayOn };
  void setChunkNow(const void* data, VstInt32 byteSize, uint64_t since, uint64_t order,
                   NotesBefore notesBefore = NotesBefore::End);
  // Replaces the record by a chunk's sound (the caller is rewriting it);
  // the notes sounding end, unless `notesPlayOn`.
  void restoreChunk(const lumo::plugin::ProgramRecord& chunk, bool notesPlayOn = false);
  // On the worker, or in effGetChunk: the chunk and the program the host
  // set where it renders in real time, not yet carried out.
  void carryOutAudioThreadRequests();
  // The same, the caller holding requestsCarrier_.
  void carryOutAudioThreadRequestsNow();
  bool holdsNoLockOfOurs() const;
  static void makeWaitingHostCallsOf(void* plugin);

  // Members in the order the instrument relies on.
  int32_t numOutputPins_ = 2;
  // What getChunk hands the host: a copy taken under the record lock, valid
  // until the next getChunk.
  std::unique_ptr<lumo::plugin::ProgramRecord> chunkCopy_;
  // The same for a thread that must not wait, with the copy of a chunk
  // noted there: one such thread at a time (the lock is only tried), on
  // pages of their own as all the audio thread writes.
  struct StateWithoutWaiting {
    lumo::plugin::ProgramRecord state;
    lumo::plugin::HostAudioThreadRequests::Chunk noted;
  };
  lumo::engine::EngineArray<StateWithoutWaiting> stateWithoutWaiting_;
  std::mutex copyingWithoutWaiting_;
  int32_t numProgramRecords_ = 0;
  int32_t inProcess_ = 0;
  // The file names and folders of this instance; the library created by the
  // first instance keeps that instance's.
  PresetFileSettings* presetFileSettings_;
  // Who may call the engine directly, and who must not wait.
  lumo::plugin::EngineThreads threads_;
  // Whether the host renders offline, and which threads are its audio threads.
  lumo::plugin::HostRenderMode renderMode_;
  lumo::plugin::EngineLink engineLink_{threads_};
  ControlManager controlManager_;
  lumo::plugin::LiveProgram live_{threads_, engineLink_, session_, presetWorker_};
  lumo::plugin::PresetSession session_{threads_, {*this, live_, engineLink_, presetWorker_, presetFileSettings_}};
  lumo::plugin::LiveSoundMapSupport soundMap_{{*this, live_, engineLink_, session_, presetFileSettings_}};
  lumo::plugin::VendorCalls vendor_{live_, soundMap_};
  lumo::plugin::MidiInput midi_{threads_, live_, engineLink_, controlManager_, session_};
  lumo::plugin::MotionTracks motion_{live_, engineLink_};
  // What the host asked on its audio thread that the worker carries out.
  lumo::plugin::HostAudioThreadRequests audioThreadRequests_;
  // Held by the one thread carrying them out, or setting a chunk, or
  // reading the state (a lock of ours: no call into the host meanwhile);
  // the thread landing a sound is marked.
  std::mutex requestsCarrier_;
  std::atomic<pthread_t> carryingThread_{0};
  // The latest chunk's place (written by the record's owner).
  std::atomic<uint64_t> landedChunkOrder_{0};
  lumo::plugin::EditorServices services_{
      *this, {live_, engineLink_, midi_, motion_, controlManager_, session_, soundMap_}};
  lumo::plugin::PresetPositionWorker presetWorker_{[this](int index) { session_.performPresetPosition(index); },
                                                  [this] { engine().serviceEffectLines(); },
                                                  [this] { session_.takeStateNamesLeftToTheWorker(); },
                                                  [this] { makeWaitingHostCalls(); },
                                                  [this] { carryOutAudioThreadRequests(); }};

  // Calls into the host waiting for our locks to be free.
  std::atomic<bool> programCallWaiting_{false};
  std::atomic<bool> displayCallWaiting_{false};
  std::atomic<uint64_t> automateCallsWaiting_{0};  // bit n: host parameter n
  std::atomic<float> automateValues_[kNumHostParameters] = {};

  bool constructionFailed_ = false;
  bool countedInstance_ = false;
};
