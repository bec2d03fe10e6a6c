#pragma once
// A small VST 2.4 host for one plug-in instance: loads the shared object,
// answers the plug-in's host requests as a real host does, sends MIDI at
// sample-exact positions and renders audio in host blocks of any size.
// Used by lumohost and by the tests; several instances may live side by side.

#include "platform/vst2/VstInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lumo::host {

struct HostSettings {
  double sampleRate = 44100.0;
  int blockSize = 512;
  double tempo = 120.0;
  // The answer to audioMasterVersion; 0 plays a host too old for the plug-in.
  VstIntPtr versionAnswer = kVstVersion;
  // Leave the shared object mapped after close (RTLD_NODELETE), so a leak
  // checker at exit can still name the module that allocated.
  bool keepLibraryMapped = false;
  // Called on the asking thread before audioMasterGetTime is answered: a host
  // that hands automation over from there (null: nothing).
  void (*onTimeRequest)(void* context) = nullptr;
  void* timeRequestContext = nullptr;
  // Keeps automation and other requests for automation() and otherCalls().
  // A host that measures its audio thread turns it off: the record takes a
  // lock and grows a vector on whichever thread the plug-in calls back from.
  bool recordRequests = true;
};

// One short MIDI message at an absolute frame of the rendering.
struct ScheduledMidi {
  std::int64_t frame = 0;
  std::uint8_t bytes[3] = {0, 0, 0};
};

struct AutomationCall {
  VstInt32 index = 0;
  float value = 0.0f;
};

// A host request the host has no specific answer for (answered 0).
struct HostCall {
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  VstIntPtr value = 0;
};

// Audio of several channels, one vector of frames per channel.
using AudioChannels = std::vector<std::vector<float>>;

class VstHostedPlugin {
public:
  explicit VstHostedPlugin(HostSettings settings = {});
  // Closes the plug-in and unloads the shared object when still loaded.
  ~VstHostedPlugin();

  VstHostedPlugin(const VstHostedPlugin&) = delete;
  VstHostedPlugin& operator=(const VstHostedPlugin&) = delete;

  // Loads the shared object and creates the plug-in through its entry
  // (VSTPluginMain, else main). False, with error() set, when the object does
  // not load, has no entry, answers null or hands back no VST effect.
  bool load(const std::string& path);
  // Creates the plug-in through an entry linked into this program, as load
  // does through the shared object's (entryName() is then `name`).
  bool loadLinked(AEffect* (*entry)(audioMasterCallback), const std::string& name);
  // The usual start: effOpen, sample rate, block size, resume, start process.
  void open();
  // The usual end: stop process, suspend, effClose, then unload the object.
  void close();

  bool isLoaded() const { return effect_ != nullptr; }
  const std::string& error() const { return error_; }
  // The entry point the plug-in was created through ("VSTPluginMain" or "main").
  const std::string& entryName() const { return entryName_; }
  AEffect* effect() const { return effect_; }
  const HostSettings& settings() const { return settings_; }
  void setTempo(double bpm) { settings_.tempo = bpm; }
  // Test hook: the answer to audioMasterVersion from now on.
  void setVersionAnswer(VstIntPtr answer) { settings_.versionAnswer = answer; }

  // A raw dispatcher request (0 when nothing is loaded).
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  // A text request answered into a zeroed buffer of 256 bytes.
  std::string queryText(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0);

  // ---- MIDI and audio ----
  // Queues a message for the given absolute frame; it reaches the plug-in in
  // the host block holding that frame, with the matching deltaFrames. Frames
  // already rendered are delivered at the start of the next block.
  void scheduleMidi(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0);
  void scheduleMidi(const std::vector<ScheduledMidi>& messages);
  // Renders frames in host blocks of settings().blockSize (the last one
  // shorter) and appends them to output, one vector per plug-in output.
  // Inputs are silent.
  void render(std::int64_t frames, AudioChannels& output);
  // After open: gives output one vector per plug-in output with room for frames more
  // samples, its memory already touched: a render of that many frames then
  // neither reallocates nor takes page faults, so a timed render measures the
  // plug-in rather than the host's growing buffers.
  void prepareOutput(std::int64_t frames, AudioChannels& output) const;
  std::int64_t framesRendered() const { return position_; }

  // ---- Parameters, programs, state ----
  VstInt32 numParams() const { return effect_ != nullptr ? effect_->numParams : 0; }
  float getParameter(VstInt32 index);
  void setParameter(VstInt32 index, float value);
  std::string parameterName(VstInt32 index) { return queryText(effGetParamName, index); }
  std::string parameterLabel(VstInt32 index) { return queryText(effGetParamLabel, index); }
  std::string parameterDisplay(VstInt32 index) { return queryText(effGetParamDisplay, index); }
  std::string effectName() { return queryText(effGetEffectName); }
  std::string vendorString() { return queryText(effGetVendorString); }
  std::string productString() { return queryText(effGetProductString); }
  std::string programName() { return queryText(effGetProgramName); }
  std::vector<std::uint8_t> getChunk(bool preset = false);
  VstIntPtr setChunk(const std::vector<std::uint8_t>& data, bool preset = false);

  // ---- Editor ----
  // The editor's size from effEditGetRect; false without an editor.
  bool editorSize(int& width, int& height);
  // effEditOpen on a native parent window (an X11 window id), or, with a
  // null window, an editor without a window that our headless requests
  // reach (platform/vst2/HeadlessEditor.h).
  bool openEditor(void* parentWindow);
  void idleEditor();
  void closeEditor();
  // The headless editor's picture, 0xAARRGGBB, width x height.
  bool editorPicture(int width, int height, std::vector<std::uint32_t>& pixels);
  // A mouse or wheel event for the headless editor (HeadlessMouseEvent kinds).
  bool editorMouse(int kind, int x, int y, int buttons, float distance = 0.0f);

  // ---- What the plug-in told the host ----
  std::vector<AutomationCall> automation() const;
  std::vector<HostCall> otherCalls() const;
  int callCount(VstInt32 opcode) const;
  bool wantsMidi() const { return wantsMidi_; }
  void clearRecords();

private:
  static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt);
  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  void updateTimeInfo();
  void deliverEventsFor(std::int64_t blockStart, int blockFrames);
  void unload();
  bool create(AEffect* (*entry)(audioMasterCallback), const std::string& name);

  HostSettings settings_;
  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  std::string error_;
  std::string entryName_;
  bool opened_ = false;

  std::vector<ScheduledMidi> pending_;  // sorted by frame
  std::vector<VstMidiEvent> blockEvents_;
  std::vector<VstEvent*> eventPointers_;
  std::vector<unsigned char> eventsRecord_;
  std::int64_t position_ = 0;
  VstTimeInfo timeInfo_{};
  std::vector<std::vector<float>> inputBuffers_;
  std::vector<std::vector<float>> outputBuffers_;

  mutable std::mutex recordLock_;
  std::vector<AutomationCall> automation_;
  std::vector<HostCall> otherCalls_;
  std::array<std::atomic<int>, 64> callCounts_{};  // counted without the lock: the audio thread asks too
  std::atomic<bool> wantsMidi_{false};
  std::atomic<bool> inProcess_{false};
};

}  // namespace lumo::host
