#include "plugin/sound/MotionTracks.h"

#include <algorithm>
#include <cstring>

#include "plugin/model/ParameterIds.h"
#include "plugin/model/RecordRanges.h"

namespace lumo::plugin {

namespace {
constexpr int kCurveIndexStride = ParameterDispatch::kCurveIndexStride;

// Track 0-2 as asked, any other number track 3.
int shownTrackOf(int track) {
  return track >= 0 && track < MotionTracks::kTracks - 1 ? track : MotionTracks::kTracks - 1;
}
}  // namespace

MotionTracks::MotionTracks(LiveProgram& program, EngineLink& link) : program_(program), link_(link) {}

void MotionTracks::start() {
  curves_.start(program_.record());
  metRecord_ = nullptr;  // the first meeting compares
  for (int track = 0; track < kTracks; ++track) link_.engine().setMotionCurve(track, curves_.tracksCurve(track));
}

void MotionTracks::startNewSound() {
  if (!program_.hasRecord()) return;
  curves_.start(program_.record());
  for (int track = 0; track < kTracks; ++track) metCurveWrites_[track] = link_.engine().motionTrack(track).curveWrites();
  metRecord_ = nullptr;  // the next meeting compares
}

void MotionTracks::stop() {
  for (int track = 0; track < kTracks; ++track) link_.engine().setMotionCurve(track, nullptr);
}

bool MotionTracks::meetingWaits() const {
  if (renderedBlockWaits()) return true;
  if (link_.engine().motionFormantSettings().recorderOn.load(std::memory_order_relaxed) > 0.5f) return true;
  return program_.hasRecord() &&
         (program_.recordAddress() != metRecord_ || program_.recordOwnerships() != metOwnerships_);
}

bool MotionTracks::renderedBlockWaits() const {
  const CLumo& engine = link_.engine();
  return engine.motionTrackChanges() != takenTrackChanges_ || engine.hasFinishedRecording();
}

void MotionTracks::meetMotionCurves() {
  if (!program_.hasRecord()) return;
  // Owned by no one but this callback since the last meeting (one ownership
  // more, the same record): the record's curves are still as agreed, and
  // comparing them (6 kB) can be spared.
  const uint64_t ownerships = program_.recordOwnerships();
  ProgramRecord& record = program_.recordCurves();
  if (metRecord_ == &record && ownerships == metOwnerships_ + 1)
    curves_.meetOwnedRecord(record, tracksWrittenSinceMeeting());
  else
    curves_.meet(record, tracksWrittenSinceMeeting());
  metRecord_ = &record;
  metOwnerships_ = ownerships;
}

unsigned MotionTracks::tracksWrittenSinceMeeting() {
  // Only a track the engine wrote into since the last meeting can bring
  // recorded points.
  // Read straight from the tracks: two calls a callback for each of four
  // tracks cost more than the loads they make.
  const CLumo& engine = link_.engine();
  unsigned written = 0;
  for (int track = 0; track < kTracks; ++track) {
    const uint32_t writes = engine.motionTrack(track).curveWrites();
    if (writes != metCurveWrites_[track]) written |= 1u << track;
    metCurveWrites_[track] = writes;
  }
  return written;
}

void MotionTracks::takeRenderedBlock() {
  // The callback has owned the record since it met the curves before the
  // render: only what the tracks recorded can have moved.
  const CLumo& engine = link_.engine();
  takenTrackChanges_ = engine.motionTrackChanges();
  if (program_.hasRecord()) curves_.meetOwnedRecord(program_.recordCurves(), tracksWrittenSinceMeeting());
  for (int track = 0; track < kTracks; ++track) {
    // Copied only when it may have changed (5 kB a callback otherwise).
    const CMotionRecorderTrack& played = engine.motionTrack(track);
    const uint32_t changes = played.playHistoryChanges();
    if (changes == shownPlayHistoryChanges_[track]) continue;
    shownPlayHistoryChanges_[track] = changes;
    std::memcpy(shownPlayHistory_[track], played.playHistory(), sizeof(shownPlayHistory_[track]));
  }
  if (engine.hasFinishedRecording()) takeFinishedRecordings();
}

void MotionTracks::takeFinishedRecordings() {
  for (int track = 0; track < kTracks; ++track) {
    float stop = 1.0f;
    if (!link_.engine().takeFinishedRecording(track, stop)) continue;
    // The sound keeps the pass as it was recorded: its end, and no arming left.
    program_.setParameter(COURBE1_STOP + kCurveIndexStride * track, stop);
    program_.setParameter(COURBE1_RECORD_ARM + kCurveIndexStride * track, 0.0f);
  }
}

void MotionTracks::setMotionCurveData(int track, const float* points) {
  if (!program_.hasRecord() || points == nullptr) return;
  const int t = std::clamp(track, 0, kTracks - 1);
  storeMotionCurve(t, points);
  if (t < 2) program_.setParameter(t == 0 ? COURBE1_RECORDER : COURBE2_RECORDER, 1.0f);
}

void MotionTracks::storeMotionCurve(int track, const float* points) {
  if (!program_.hasRecord() || points == nullptr) return;
  const int t = std::clamp(track, 0, kTracks - 1);
  const RecordLock record = program_.lockRecord();
  if (!record) return;
  float* kept = program_.record().curves[t].points;
  std::memcpy(kept, points, sizeof(float) * MotionCurve::kPointCount);
  // The editor's points are outside input like a chunk's.
  holdCurvePoints(kept, MotionCurve::kPointCount);
}

void MotionTracks::armFirstEmptyMotionTrack() {
  if (!program_.hasRecord()) return;
  int empty = -1;
  {
    const RecordLock record = program_.lockRecord();
    for (int track = 0; track < kTracks && empty < 0; ++track)
      if (!program_.record().curveHasData(track)) empty = track;
  }
  if (empty >= 0) program_.setParameter(COURBE1_RECORD_ARM + kCurveIndexStride * empty, 0.75f);
}

// The editor's copies are taken under the record lock: the audio thread
// writes what they copy only while it owns the record.
MotionTracks::EditorCopy& MotionTracks::editorCopy() {
  if (!editorCopy_) editorCopy_ = std::make_unique<EditorCopy>();
  return *editorCopy_;
}

const float* MotionTracks::getMotionPlayHistory(int track) {
  const int t = shownTrackOf(track);
  float* copy = editorCopy().playHistory[t];
  if (const RecordLock record = program_.lockRecord())
    std::memcpy(copy, shownPlayHistory_[t], sizeof(shownPlayHistory_[t]));
  return copy;
}

const float* MotionTracks::getMotionCurveData(int track) {
  if (!program_.hasRecord()) return nullptr;
  const int t = shownTrackOf(track);
  float* copy = editorCopy().curves[t];
  if (const RecordLock record = program_.lockRecord())
    std::memcpy(copy, program_.record().curves[t].points, sizeof(EditorCopy::curves[t]));
  return copy;
}

const float* MotionTracks::getMotionMarkers() {
  float* copy = editorCopy().markers;
  if (const RecordLock record = program_.lockRecord())
    std::memcpy(copy, program_.dispatch().motionMarkers(), sizeof(EditorCopy::markers));
  return copy;
}

}  // namespace lumo::plugin
