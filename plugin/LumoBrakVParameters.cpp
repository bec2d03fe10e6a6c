// setParameter: the one road by which any parameter change reaches the sound.
// The value is stored in the program record, the editor is told, the motion
// recorder is offered host-parameter changes, and the record's values are
// turned into engine messages, engine calls and modulation connections: the
// parameter dispatch (plugin/sound/ParameterDispatch.h) picks, per parameter, what it sends.

#include <algorithm>
#include <cstring>
#include <optional>

#include "plugin/sound/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueRanges.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::RecordLock;

void LumoBrakV::setParameter(VstInt32 index, float value) { live_.setParameter(index, value); }

void LumoBrakV::setParameterAutomated(VstInt32 index, float value) {
  if (index >= 0 && index < kHostParameterCount)
    AudioEffectX::setParameterAutomated(index, value);
  else
    setParameter(index, value);
}

const char* LumoBrakV::formatParameterValue(int index) { return live_.formatParameterValue(index); }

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
  if (!live_.hasRecord() || points == nullptr) return;
  const int t = std::clamp(track, 0, kMotionTracks - 1);
  storeMotionCurve(t, points);
  if (t < 2) setParameter(t == 0 ? COURBE1_RECORDER : COURBE2_RECORDER, 1.0f);
}

void LumoBrakV::storeMotionCurve(int track, const float* points) {
  if (!live_.hasRecord() || points == nullptr) return;
  const int t = std::clamp(track, 0, kMotionTracks - 1);
  // Into the record only: the audio thread hands it to the tracks when it
  // next owns the record (MotionCurveCopies.h).
  const RecordLock record = live_.lockRecord();
  if (!record) return;
  std::memcpy(live_.record().curves[t].points, points, sizeof(float) * MotionCurve::kPointCount);
}

void LumoBrakV::armFirstEmptyMotionTrack() {
  if (!live_.hasRecord()) return;
  int empty = -1;
  {
    const RecordLock record = live_.lockRecord();
    for (int track = 0; track < kMotionTracks && empty < 0; ++track)
      if (!live_.record().curveHasData(track)) empty = track;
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
