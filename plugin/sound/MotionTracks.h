#pragma once
// The motion recorder's four tracks as the plug-in keeps them. Their curves
// live in the program record and in the audio thread's copy that the
// engine's tracks record into and play from (MotionCurveCopies.h); the
// voices' play positions are copied out by the audio thread for the editor;
// a recording pass the engine finished reaches the record as the sound's
// stop marker. The editor never shares any of it in place: its readers copy
// out under the record lock into copies kept for the editor's thread.

#include <cstdint>
#include <memory>

#include "engine/units/motion/MotionRecorderTrack.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/sound/MotionCurveCopies.h"

namespace lumo::plugin {

class MotionTracks {
 public:
  static constexpr int kTracks = kMotionCurveCount;

  MotionTracks(LiveProgram& program, EngineLink& link);
  MotionTracks(const MotionTracks&) = delete;
  MotionTracks& operator=(const MotionTracks&) = delete;

  // Before the first render: both copies of the curves start as the record
  // holds them, and the engine's tracks get the audio thread's.
  void start();
  // The engine lets go of the audio thread's curves.
  void stop();
  // A whole new sound in the record (a chunk), while no callback runs: both
  // copies of the curves start again as the record holds them, and what the
  // tracks recorded for the sound before (a pass no callback could hand to
  // the record yet) never reaches it.
  void startNewSound();

  // ---- Audio thread ----
  // Whether the callback has work for the record before its render: the
  // record was owned by someone else or replaced since the last meeting,
  // the recorder runs (its tracks record and play in the render), or the
  // tracks left something (renderedBlockWaits).
  bool meetingWaits() const;
  // Whether the tracks left something since it was last taken: written
  // curve points, new play positions, a finished pass.
  bool renderedBlockWaits() const;

  // ---- Audio thread, owning the record ----
  // The record's curves and the tracks' meet (MotionCurveCopies::meet).
  void meetMotionCurves();
  // What the tracks recorded and the play positions, after a render in the
  // same ownership of the record as the meetMotionCurves before it.
  void takeRenderedBlock();

  // ---- The editor's thread ----
  // The curve editor hands 384 points for track 0-3; tracks 0 and 1 then
  // announce their curve.
  void setMotionCurveData(int track, const float* points);
  // Into the record only, each point held to its range: the audio thread
  // hands it to the tracks when it next owns the record.
  void storeMotionCurve(int track, const float* points);
  void armFirstEmptyMotionTrack();
  // Copies (track 0-2 as asked, any other number track 3), valid until the
  // next call of the same reader.
  const float* getMotionPlayHistory(int track);
  const float* getMotionCurveData(int track);
  // Start markers of the four tracks, then their stop markers.
  const float* getMotionMarkers();

 private:
  static constexpr int kPlayHistorySize = lumo::engine::kMaxVoices * CMotionRecorderTrack::kHistoryEntries;

  // A recording pass that ended in the engine: its stop marker into the
  // record, the track disarmed.
  void takeFinishedRecordings();
  // One bit per track the engine wrote into since the last call.
  unsigned tracksWrittenSinceMeeting();

  LiveProgram& program_;
  EngineLink& link_;
  MotionCurveCopies curves_;
  // The voices' play positions as the audio thread last copied them, under
  // the record lock.
  float shownPlayHistory_[kTracks][kPlayHistorySize] = {};
  // The engine's counts when the shown history was copied and when the
  // curves last met (audio thread).
  uint32_t shownPlayHistoryChanges_[kTracks] = {};
  uint32_t metCurveWrites_[kTracks] = {};
  // The engine's count of blocks that could change the tracks' counts, when
  // the rendered block was last taken: none can have moved while it holds.
  uint32_t takenTrackChanges_ = 0;
  // The record and its ownership count at the last meeting (audio thread).
  const ProgramRecord* metRecord_ = nullptr;
  uint64_t metOwnerships_ = 0;
  // What the editor's thread last copied out under the record lock: the
  // pointers its readers hand out point here.
  struct EditorCopy {
    float curves[kTracks][MotionCurve::kPointCount] = {};
    float markers[ParameterDispatch::kMotionMarkerCount] = {};
    float playHistory[kTracks][kPlayHistorySize] = {};
  };
  // Made when an editor first asks (its thread may allocate): an instance
  // never shown does not touch its pages.
  EditorCopy& editorCopy();
  std::unique_ptr<EditorCopy> editorCopy_;
};

}  // namespace lumo::plugin
