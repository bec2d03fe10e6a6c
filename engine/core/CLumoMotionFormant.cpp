// Settings of the motion recorder's tracks and of the formant filter, and
// what the editor reads of the formant filter. Track and point numbers from
// outside are held to their ranges (a track above 3 means track 3, as the
// recorder counts them; a point above 5 means the cursor).

#include <algorithm>

#include "engine/core/CLumo.h"

namespace {
int trackOf(int track) { return std::clamp(track, 0, MotionFormantSettings::kTracks - 1); }
int pointOf(int point) { return std::clamp(point, 0, CFormantFilter::kCursor); }
}  // namespace

void CLumo::recordParameterChange(int index, float value) {
  motionFormant_.lastRecordedValue.store(value, std::memory_order_relaxed);
  motionFormant_.lastRecordedIndex.store(index, std::memory_order_release);
}

void CLumo::setMotionCurve(int track, float* points) { motionFormant_.tracks[trackOf(track)].curve = points; }

void CLumo::clearMotionHistory() {
  for (auto& track : motionFormant_.tracks) track.historyGeneration.fetch_add(1, std::memory_order_relaxed);
}

void CLumo::setMotionRecorderOn(float value) { motionFormant_.recorderOn = value; }

void CLumo::setMotionMarker(int track, int which, float value) {
  auto& t = motionFormant_.tracks[trackOf(track)];
  (which == 0 ? t.startMarker : t.stopMarker) = value;
}

void CLumo::setMotionLoop(int track, float value) { motionFormant_.tracks[trackOf(track)].loop = value; }
void CLumo::setMotionQuantize(int track, int steps) { motionFormant_.tracks[trackOf(track)].quantizeSteps = steps; }
void CLumo::setMotionSpeed(int track, float value) { motionFormant_.tracks[trackOf(track)].speed = value; }
void CLumo::setMotionRead(int track, float value) { motionFormant_.tracks[trackOf(track)].read = value; }
void CLumo::setMotionRecordArm(int track, float value) { motionFormant_.tracks[trackOf(track)].recordArm = value; }
void CLumo::setMotionAmount(int track, float value) { motionFormant_.tracks[trackOf(track)].amount = value; }

// The formant filter takes its settings from any thread itself.
void CLumo::setFormantPoint(int point, float x, float y) { units_.formant.setPoint(pointOf(point), x, y); }
void CLumo::setFormantPointX(int point, float value) { units_.formant.setPointX(pointOf(point), value); }
void CLumo::setFormantPointY(int point, float value) { units_.formant.setPointY(pointOf(point), value); }
void CLumo::setFormantMix(float value) { units_.formant.setWet(value); }
void CLumo::setFormantResonance(float value) { units_.formant.setResonance(value); }
void CLumo::setFormantLfoRate(float value) { units_.formant.setLfoRate(value); }
void CLumo::setFormantLfoOn(float value) { units_.formant.setLfoOn(value); }
void CLumo::setFormantOn(int on) { units_.formant.setOn(on); }

bool CLumo::getFormantPoint(int point, float& x, float& y) { return units_.formant.getPoint(pointOf(point), x, y); }

bool CLumo::getFormantCursorRadius(float& radius) const {
  radius = units_.formant.getRadius();
  return true;
}
