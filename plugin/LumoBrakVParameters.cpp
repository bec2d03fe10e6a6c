// setParameter: the one road by which any parameter change reaches the sound.
// The value is stored in the program record, the editor is told, the motion
// recorder is offered host-parameter changes, and the record's values are
// turned into engine messages, engine calls and modulation connections: the
// parameter dispatch (plugin/sound/ParameterDispatch.h) picks, per parameter, what it sends.

#include <algorithm>
#include <cstring>
#include <optional>

#include "plugin/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueRanges.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::RecordLock;

namespace {
// Ids from kParameterIndexLimit up to this (exclusive) are the editor's notices.
constexpr int kEditorNoticeLimit = 255;
}  // namespace

void LumoBrakV::setParameter(VstInt32 index, float value) {
  if (!programRecords_ || index < 0) return;
  // The editor's notices (opening a curve editor, the record and Sound MAP
  // buttons, switch-on requests, the learn range) store nothing and reach
  // no engine: they only come back to the editor's receptors.
  if (index >= kParameterIndexLimit) {
    if (index < kEditorNoticeLimit)
      if (ILumoBrakVEdit* edit = getEditorInterface()) edit->setParameter(index, value);
    return;
  }
  // Host values outside 0..1 (and internal ones outside their range) are held
  // to it before anything is stored, shown, recorded or sent to the engine.
  value = holdToRange(index, value);
  {
    // A position parameter may load a preset, which reads the library: its
    // lock comes before the record's.
    std::optional<lumo::presets::LibraryLock> libraryLock;
    if (index >= BANK_POSITION && index <= PRESET_POSITION && !onRealTimeThreadOf(this)) libraryLock.emplace();
    const RecordLock record = lockRecord();
    if (!record) return;  // the audio thread never writes a record it does not own
    parameterTable_.setValue(index, value, *programRecords_);
    if (index < kHostParameterCount && index != FORMANT_LISTENER_X && index != FORMANT_LISTENER_Y && !dispatch_.catchingUp())
      engine().recordParameterChange(index, value);
    dispatch_.convertParameter(*programRecords_, index, value);
  }
  // Told once the record is free: on the GUI thread the editor shows the
  // value at once, and what it asks then (the preset's names) takes the
  // library lock, which must never wait while the record is owned.
  if (ILumoBrakVEdit* edit = getEditorInterface()) edit->setParameter(index, value);
}

void LumoBrakV::setParameterAutomated(VstInt32 index, float value) {
  if (index >= 0 && index < kHostParameterCount)
    AudioEffectX::setParameterAutomated(index, value);
  else
    setParameter(index, value);
}

const char* LumoBrakV::formatParameterValue(int index) {
  const RecordLock record = lockRecord();
  displayText_[0] = '\0';
  if (programRecords_) formatDisplayText(parameterTable_, index, *programRecords_, displayText_, sizeof displayText_);
  return displayText_;
}

// ---- Motion tracks ----

void LumoBrakV::takeFinishedRecordings() {
  for (int track = 0; track < kMotionTracks; ++track) {
    float stop = 1.0f;
    if (!engine().takeFinishedRecording(track, stop)) continue;
    // The sound keeps the pass as it was recorded: its end, and no arming left.
    setParameter(COURBE1_STOP + ParameterDispatch::kCurveIndexStride * track, stop);
    setParameter(COURBE1_RECORD_ARM + ParameterDispatch::kCurveIndexStride * track, 0.0f);
  }
}

void LumoBrakV::setMotionCurveData(int track, const float* points) {
  if (!programRecords_ || points == nullptr) return;
  const int t = std::clamp(track, 0, kMotionTracks - 1);
  storeMotionCurve(t, points);
  if (t < 2) setParameter(t == 0 ? COURBE1_RECORDER : COURBE2_RECORDER, 1.0f);
}

void LumoBrakV::storeMotionCurve(int track, const float* points) {
  if (!programRecords_ || points == nullptr) return;
  const int t = std::clamp(track, 0, kMotionTracks - 1);
  // Into the record only: the audio thread hands it to the tracks when it
  // next owns the record (MotionCurveCopies.h).
  const RecordLock record = lockRecord();
  if (!record) return;
  std::memcpy(programRecords_->curves[t].points, points, sizeof(float) * MotionCurve::kPointCount);
}

void LumoBrakV::armFirstEmptyMotionTrack() {
  if (!programRecords_) return;
  int empty = -1;
  {
    const RecordLock record = lockRecord();
    for (int track = 0; track < kMotionTracks && empty < 0; ++track)
      if (!programRecords_->curveHasData(track)) empty = track;
  }
  if (empty >= 0) setParameter(COURBE1_RECORD_ARM + ParameterDispatch::kCurveIndexStride * empty, 0.75f);
}

// ---- Preset position ----

void LumoBrakV::onPresetPositionParameter(int index, float value) {
  if (onRealTimeThreadOf(this)) {
    // Loading a preset reads files: never on the audio thread.
    presetWorker_.request(index);
    return;
  }
  applyPresetPosition(index, value);
  presetPositionsDirect_.fetch_add(1, std::memory_order_relaxed);
}

void LumoBrakV::performPresetPosition(int index) {
  // The load reads the library's lists and records: no synchronisation may
  // replace them meanwhile.
  const lumo::presets::LibraryLock libraryLock;
  applyPresetPosition(index, getParameter(index));
  presetPositionsDeferred_.fetch_add(1, std::memory_order_relaxed);
}
