#pragma once
// What a change of each parameter sends to the engine: a table from
// parameter ids (or runs of ids) to handlers (ParameterDispatch.cpp), most of
// which re-send a whole group (the chorus, one oscillator, the filter...)
// from the program record (ParameterGroups.cpp).
//
// The dispatch keeps what it made of the record so far: the modulation
// connections of the sources, the matrix rows and the motion tracks (so each
// change can undo the previous one), the waves sent last, the tempo the
// synchronised settings follow, the MIDI channel the keyboard mode listens
// to and the motion markers the editor reads. Its callers own the record.

#include <atomic>
#include <cstdint>

#include "engine/core/EngineMessage.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"

namespace lumo::plugin {

// Hears changes of the bank, sub-bank and preset position parameters, which
// may load a preset.
class PresetPositionListener {
 public:
  virtual void onPresetPositionParameter(int index, float value) = 0;

 protected:
  ~PresetPositionListener() = default;
};

class ParameterDispatch {
 public:
  static constexpr int kMatrixRows = 8;
  static constexpr int kMotionTracks = kMotionCurveCount;
  // Source channels of the mixer: three oscillators, noise, external input.
  static constexpr int kMixerSourceChannels = 5;
  // The formant filter's point that the listener parameters move (after the five vowels).
  static constexpr int kFormantListenerPoint = 5;
  // From one track's parameters to the next's.
  static constexpr int kCurveIndexStride = COURBE2_RECORDER - COURBE1_RECORDER;

  ParameterDispatch(EngineLink& link, PresetPositionListener& positions);
  ParameterDispatch(const ParameterDispatch&) = delete;
  ParameterDispatch& operator=(const ParameterDispatch&) = delete;

  // What the change of parameter `index`, whose value `record` now holds,
  // means to the engine. Indices that send nothing are passed over.
  void convertParameter(ProgramRecord& record, int index, float value);

  // ---- How values reach it ----
  // While a whole program is re-sent, the record's pulse widths are the
  // program's own: a wave counts as unchanged, so no band default replaces them.
  void setRepushing(bool on) { repushing_ = on; }
  // A catch-up only brings the engine in line with the record: it loads no
  // preset and arms no recording.
  void setCatchingUp(bool on) { catchingUp_ = on; }
  bool catchingUp() const { return catchingUp_; }

  // ---- What it keeps ----
  // The tempo the synchronised settings follow (the host's or the MIDI clock's).
  double tempo() const { return tempo_.load(); }
  void setTempo(double bpm) { tempo_ = bpm; }
  // 1-16 receives that channel only; 0 or -1 every channel.
  int32_t midiChannelFilter() const { return midiChannelFilter_.load(std::memory_order_relaxed); }
  // Start markers of the four motion tracks, then their stop markers.
  const float* motionMarkers() const { return motionMarkers_; }
  static constexpr int kMotionMarkerCount = 2 * kMotionTracks;
  // The engine connections made for the matrix rows and motion tracks (-1 = none).
  int32_t rowOutputTarget(int row) const { return rowOutputTarget_[row]; }
  int32_t rowInputSource(int row) const { return rowInputSource_[row]; }
  int32_t curveTarget(int track) const { return curveTarget_[track]; }
  // 0 off, 1 the host's input, 2 the voice's own output.
  int32_t externalInputState() const { return externalInputState_; }

 private:
  struct Handlers;

  static bool isOn(float value) { return value >= 0.5f; }

  // ---- Groups re-sent whole (ParameterGroups.cpp) ----
  void sendVoiceDetune(const ProgramRecord& r);
  // Cutoff and emphasis, and the envelope amount, each for every voice.
  void sendFilterVoices(const ProgramRecord& r);
  void sendFilterAmount(const ProgramRecord& r);
  void sendEnvelope(const ProgramRecord& r, int which);
  void sendChorus(const ProgramRecord& r);
  void sendDelaySide(const ProgramRecord& r, bool left);
  void sendDelayWet(const ProgramRecord& r);
  void sendLfo(const ProgramRecord& r);
  void sendArpeggiator(const ProgramRecord& r);
  void sendVoiceSwitches(const ProgramRecord& r);
  // One source channel's level (0-4: three oscillators, noise, the
  // external input), or all five (their gains follow the soft clip).
  void sendMixerLevel(const ProgramRecord& r, int channel);
  void sendMixerLevels(const ProgramRecord& r);
  void sendOscillator(ProgramRecord& r, int oscillator);
  void sendNoise(const ProgramRecord& r);
  void sendExternalInput(const ProgramRecord& r);
  void sendKeyboardFollow(const ProgramRecord& r);
  void sendKeyboardMode(const ProgramRecord& r);
  void wireRowOutput(const ProgramRecord& r, int row);
  void wireRowInput(ProgramRecord& r, int row);
  void setModulationMatrixOpen(ProgramRecord& r);
  void wireCurveTarget(const ProgramRecord& r, int track);
  void setMotionTrackParameter(const ProgramRecord& r, int index, float value);

  EngineLink& link_;
  PresetPositionListener& positions_;
  bool repushing_ = false;
  bool catchingUp_ = false;
  std::atomic<double> tempo_{120.0};
  std::atomic<int32_t> midiChannelFilter_{-1};
  float motionMarkers_[kMotionMarkerCount] = {-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // The engine starts with its sources wired to the mixer and nothing else.
  int32_t rowOutputTarget_[kMatrixRows] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t rowInputSource_[kMatrixRows] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t curveTarget_[kMotionTracks] = {-1, -1, -1, -1};
  int32_t oscConnected_[3] = {1, 1, 1};
  int32_t noiseConnected_ = 1;
  int32_t externalInputState_ = 1;
  float lastWave_[3] = {};
};

}  // namespace lumo::plugin
