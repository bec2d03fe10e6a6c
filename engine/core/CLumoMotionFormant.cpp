// Settings of the motion recorder's tracks and of the formant filter, as any
// thread sends them; how the render thread hands the recorder's settings to
// its tracks at each block; what the editor reads of both. Track and point
// numbers from outside are held to their ranges (a track above 3 means track
// 3, as the recorder counts them; a point above 5 means the cursor).

#include <algorithm>

#include "engine/core/CLumo.h"

namespace {
int trackOf(int track) { return std::clamp(track, 0, MotionFormantSettings::kTracks - 1); }
int pointOf(int point) { return std::clamp(point, 0, CFormantFilter::kCursor); }
// The editor's accessors take any number other than 0..2 as the last track.
int shownTrackOf(int track) { return track >= 0 && track < MotionFormantSettings::kTracks ? track : MotionFormantSettings::kTracks - 1; }
}  // namespace

void CLumo::recordParameterChange(int index, float value) {
  motionFormant_.lastRecordedValue.store(value, std::memory_order_relaxed);
  motionFormant_.lastRecordedIndex.store(index, std::memory_order_release);
  if (index < 0 || index >= MotionFormantSettings::kOfferedParameters) return;
  motionFormant_.offeredValue[index].store(value, std::memory_order_relaxed);
  const uint32_t number = motionFormant_.offerCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  motionFormant_.offeredSequence[index].store(number, std::memory_order_release);
  motionFormant_.publishedOffers.fetch_add(1, std::memory_order_release);
}

// A track's own count is raised before the count for all tracks, so a block
// that sees the latter sees the former.
template <class Count>
void CLumo::announceTrackChange(std::atomic<Count>& count) {
  count.fetch_add(1, std::memory_order_release);
  motionFormant_.trackChanges.fetch_add(1, std::memory_order_release);
}

void CLumo::setMotionCurve(int track, float* points) {
  MotionTrackSettings& t = motionFormant_.tracks[trackOf(track)];
  t.curve = points;
  announceTrackChange(t.changes);
}

void CLumo::clearMotionHistory() {
  for (auto& track : motionFormant_.tracks) announceTrackChange(track.historyGeneration);
}

void CLumo::setMotionRecorderOn(float value) { motionFormant_.recorderOn = value; }

void CLumo::setMotionMarker(int track, int which, float value) {
  auto& t = motionFormant_.tracks[trackOf(track)];
  (which == 0 ? t.startMarker : t.stopMarker) = value;
  announceTrackChange(t.changes);
}

// Each setting is stored before the change is counted, so a count the render
// thread sees comes with the settings it counts.
template <class T, class V>
void CLumo::storeMotionSetting(int track, std::atomic<T> MotionTrackSettings::*setting, V value) {
  MotionTrackSettings& t = motionFormant_.tracks[trackOf(track)];
  (t.*setting).store(value, std::memory_order_relaxed);
  announceTrackChange(t.changes);
}

void CLumo::setMotionLoop(int track, float value) { storeMotionSetting(track, &MotionTrackSettings::loop, value); }
void CLumo::setMotionQuantize(int track, int steps) { storeMotionSetting(track, &MotionTrackSettings::quantizeSteps, steps); }
void CLumo::setMotionSpeed(int track, float value) { storeMotionSetting(track, &MotionTrackSettings::speed, value); }
void CLumo::setMotionRead(int track, float value) { motionFormant_.tracks[trackOf(track)].read = value; }
void CLumo::setMotionAmount(int track, float value) { storeMotionSetting(track, &MotionTrackSettings::amount, value); }

// The formant filter takes its settings from any thread itself.
void CLumo::setFormantPoint(int point, float x, float y) { units_.formant.unit.setPoint(pointOf(point), x, y); }
void CLumo::setFormantPointX(int point, float value) { units_.formant.unit.setPointX(pointOf(point), value); }
void CLumo::setFormantPointY(int point, float value) { units_.formant.unit.setPointY(pointOf(point), value); }
void CLumo::setFormantMix(float value) { units_.formant.unit.setWet(value); }
void CLumo::setFormantResonance(float value) { units_.formant.unit.setResonance(value); }
void CLumo::setFormantLfoRate(float value) { units_.formant.unit.setLfoRate(value); }
void CLumo::setFormantLfoOn(float value) { units_.formant.unit.setLfoOn(value); }
void CLumo::setFormantOn(int on) { units_.formant.unit.setOn(on); }

bool CLumo::getFormantPoint(int point, float& x, float& y) { return units_.formant.unit.getPoint(pointOf(point), x, y); }

bool CLumo::getFormantCursorRadius(float& radius) const {
  radius = units_.formant.unit.getRadius();
  return true;
}

void CLumo::setMotionRecordArm(int track, float value) {
  auto& t = motionFormant_.tracks[trackOf(track)];
  t.recordArm.store(value, std::memory_order_relaxed);
  announceTrackChange(t.armRequests);
}

// ---- Render thread: the tracks take their settings at the block boundary ----

void CLumo::offerParameterChangesToTracks() {
  // An offer is counted only after it is stored, so an unchanged count means
  // no offer to take; an offer stored but not yet counted is taken next block.
  const uint32_t published = motionFormant_.publishedOffers.load(std::memory_order_acquire);
  if (published == takenPublishedOffers_) return;
  takenPublishedOffers_ = published;
  // The changes since the last block, oldest first.
  struct Offer {
    uint32_t number;
    int index;
  };
  Offer offers[MotionFormantSettings::kOfferedParameters];
  int count = 0;
  for (int i = 0; i < MotionFormantSettings::kOfferedParameters; ++i) {
    const uint32_t number = motionFormant_.offeredSequence[i].load(std::memory_order_acquire);
    if (number == takenOffers_[i]) continue;
    takenOffers_[i] = number;
    offers[count++] = Offer{number, i};
  }
  if (count > 0) ++motionTrackChanges_;
  std::sort(offers, offers + count,
            [](const Offer& a, const Offer& b) { return int32_t(a.number - b.number) < 0; });
  for (int k = 0; k < count; ++k) {
    const float value = motionFormant_.offeredValue[offers[k].index].load(std::memory_order_relaxed);
    for (CMotionRecorderTrack& track : units_.motionTracks.tracks) track.offerParameterChange(offers[k].index, value);
  }
}

void CLumo::applyMotionSettings(int k) {
  // The settings change rarely: their count tells when to take them again.
  AppliedMotionSettings& applied = appliedMotion_[k];
  const uint32_t changes = motionFormant_.tracks[k].changes.load(std::memory_order_acquire);
  if (!applied.taken || changes != applied.changes) {
    applied.taken = true;
    applied.changes = changes;
    applyChangedMotionSettings(k);
  }
  applyMotionArmAndHistory(k);
}

void CLumo::applyChangedMotionSettings(int k) {
  CMotionRecorderTrack& track = units_.motionTracks.tracks[k];
  MotionTrackSettings& s = motionFormant_.tracks[k];
  AppliedMotionSettings& applied = appliedMotion_[k];
  track.setCurve(s.curve.load(std::memory_order_relaxed));
  track.setAmount(s.amount.load(std::memory_order_relaxed));
  track.setLoop(s.loop.load(std::memory_order_relaxed));
  track.setQuantize(s.quantizeSteps.load(std::memory_order_relaxed));
  // The speed costs an exponential: computed again only for a new setting.
  const float speed = s.speed.load(std::memory_order_relaxed);
  if (!(speed == applied.speed)) track.setSpeed(applied.speed = speed);
  // Markers only when sent again: a finished recording moves the stop marker itself.
  const float start = s.startMarker.load(std::memory_order_relaxed);
  const float stop = s.stopMarker.load(std::memory_order_relaxed);
  if (start != applied.startMarker) track.setStartMarker(applied.startMarker = start);
  if (stop != applied.stopMarker) track.setStopMarker(applied.stopMarker = stop);
}

void CLumo::applyMotionArmAndHistory(int k) {
  // Both change rarely: two comparisons a block, the work out of line.
  const MotionTrackSettings& s = motionFormant_.tracks[k];
  const AppliedMotionSettings& applied = appliedMotion_[k];
  const int32_t armRequests = s.armRequests.load(std::memory_order_acquire);
  const int32_t generation = s.historyGeneration.load(std::memory_order_relaxed);
  if (armRequests != applied.armRequests.load(std::memory_order_relaxed) || generation != applied.historyGeneration)
    applyChangedArmAndHistory(k, armRequests, generation);
}

void CLumo::applyChangedArmAndHistory(int k, int32_t armRequests, int32_t generation) {
  CMotionRecorderTrack& track = units_.motionTracks.tracks[k];
  AppliedMotionSettings& applied = appliedMotion_[k];
  if (armRequests != applied.armRequests.load(std::memory_order_relaxed)) {
    track.setRecordArm(motionFormant_.tracks[k].recordArm.load(std::memory_order_relaxed));
    applied.armRequests.store(armRequests, std::memory_order_relaxed);
  }
  if (generation != applied.historyGeneration) {
    ++motionTrackChanges_;
    track.clearPlayHistory();
    applied.historyGeneration = generation;
  }
}

void CLumo::renderMotionTracks() {
  // The tracks' settings change rarely: one count tells whether any did.
  const uint32_t trackChanges = motionFormant_.trackChanges.load(std::memory_order_acquire);
  if (!trackSettingsTaken_ || trackChanges != takenTrackChanges_) {
    trackSettingsTaken_ = true;
    takenTrackChanges_ = trackChanges;
    for (int k = 0; k < kMotionTracks; ++k) applyMotionSettings(k);
  }
  offerParameterChangesToTracks();
  const bool on = motionFormant_.recorderOn.load(std::memory_order_relaxed) > 0.5f;
  if (on) ++motionTrackChanges_;
  for (int k = 0; k < kMotionTracks; ++k) {
    if (on)
      units_.motionTracks.tracks[k].render();
    else
      units_.motionTracks.tracks[k].silenceActiveVoices();
  }
}

// ---- Editor accessors ----

int32_t CLumo::getMotionQuantize(int track) const {
  return motionFormant_.tracks[shownTrackOf(track)].quantizeSteps.load(std::memory_order_relaxed);
}

const float* CLumo::getMotionPlayHistory(int track) const { return units_.motionTracks.tracks[shownTrackOf(track)].playHistory(); }

uint32_t CLumo::getMotionPlayHistoryChanges(int track) const {
  return units_.motionTracks.tracks[shownTrackOf(track)].playHistoryChanges();
}

uint32_t CLumo::getMotionCurveWrites(int track) const { return units_.motionTracks.tracks[trackOf(track)].curveWrites(); }

int32_t CLumo::getMotionRecordState(int track) const {
  const int k = shownTrackOf(track);
  const MotionTrackSettings& s = motionFormant_.tracks[k];
  // An arm setting the render thread has not taken yet already counts.
  if (s.armRequests.load(std::memory_order_acquire) != appliedMotion_[k].armRequests.load(std::memory_order_relaxed))
    return s.recordArm.load(std::memory_order_relaxed) > 0.5f ? CMotionRecorderTrack::kRecordArmed
                                                               : CMotionRecorderTrack::kRecordOff;
  return units_.motionTracks.tracks[k].recordState();
}

bool CLumo::hasMotionDisplayUpdate() const {
  for (const CMotionRecorderTrack& track : units_.motionTracks.tracks)
    if (track.hasDisplayUpdate()) return true;
  return false;
}

bool CLumo::takeFinishedRecording(int track, float& stopMarker) {
  const int k = shownTrackOf(track);
  const uint32_t bit = 1u << k;
  // Asked after every host callback, nearly always in vain: a plain load
  // tells, without the read-modify-write.
  if ((finishedRecordings_.load(std::memory_order_relaxed) & bit) == 0) return false;
  if ((finishedRecordings_.fetch_and(~bit, std::memory_order_acquire) & bit) == 0) return false;
  stopMarker = finishedStopMarker_[k].load(std::memory_order_relaxed);
  return true;
}
