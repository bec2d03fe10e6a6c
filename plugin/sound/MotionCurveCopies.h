#pragma once
// The motion tracks' curves live in two places: in the program record (saved
// with the sound, touched only by the thread that owns the record) and in the
// audio thread's own copy, which the engine's tracks record into and play
// from. The audio thread brings the two together while it owns the record: a
// curve another thread changed in the record since they last met goes to the
// tracks, a curve the tracks recorded into goes to the record; when both
// changed, the record's wins (a curve set by the user or the host is the
// newer word). Changes are told apart by a third copy, the curves as both
// sides last agreed on them. Nothing here allocates, waits or locks.

#include <cstring>

#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {

class MotionCurveCopies {
 public:
  static constexpr int kTracks = kMotionCurveCount;
  static constexpr int kPoints = MotionCurve::kPointCount;

  // Both sides start as the record holds them (before any render).
  void start(const ProgramRecord& record) {
    for (int t = 0; t < kTracks; ++t) {
      std::memcpy(tracks_[t], record.curves[t].points, sizeof(tracks_[t]));
      std::memcpy(agreed_[t], record.curves[t].points, sizeof(agreed_[t]));
    }
  }

  // The audio thread's curve of a track, handed to the engine once.
  float* tracksCurve(int track) { return tracks_[track]; }

  // Audio thread, owning the record. `written` has one bit per track the
  // tracks wrote into since the last meeting (only those can differ from
  // what was agreed on). Returns one bit per track whose recorded points
  // reached the record.
  unsigned meet(ProgramRecord& record, unsigned written = ~0u) {
    unsigned recorded = 0;
    for (int t = 0; t < kTracks; ++t) {
      float* kept = record.curves[t].points;
      if (std::memcmp(kept, agreed_[t], sizeof(agreed_[t])) != 0) {
        std::memcpy(tracks_[t], kept, sizeof(tracks_[t]));
        std::memcpy(agreed_[t], kept, sizeof(agreed_[t]));
      } else if ((written >> t & 1u) != 0) {
        recorded |= takeRecorded(record, t);
      }
    }
    return recorded;
  }

  // meet() for a caller that has owned the record since the last meeting:
  // the record's curves are still as agreed, so only the tracks' recorded
  // points can move (to the record). Spares comparing the four curves of
  // the record (6 kB) after every render.
  unsigned meetOwnedRecord(ProgramRecord& record, unsigned written) {
    unsigned recorded = 0;
    for (int t = 0; t < kTracks; ++t)
      if ((written >> t & 1u) != 0) recorded |= takeRecorded(record, t);
    return recorded;
  }

 private:
  // The tracks' curve of track t into the record when they recorded into
  // it: its bit, or 0.
  unsigned takeRecorded(ProgramRecord& record, int t) {
    if (std::memcmp(tracks_[t], agreed_[t], sizeof(agreed_[t])) == 0) return 0;
    std::memcpy(record.curves[t].points, tracks_[t], sizeof(tracks_[t]));
    std::memcpy(agreed_[t], tracks_[t], sizeof(agreed_[t]));
    return 1u << t;
  }

  float tracks_[kTracks][kPoints] = {};
  float agreed_[kTracks][kPoints] = {};
};

}  // namespace lumo::plugin
