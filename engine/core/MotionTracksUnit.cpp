/*
 * Passes the engine-unit calls on to the four motion recorder tracks. Set-up, release and sample
 * rate reach every track, and voice states are forwarded. Rendering goes back to the engine's
 * renderMotionTracks. Routing picks a track by the id's offset from the first track id.
 */
#include "engine/core/MotionTracksUnit.h"

#include "engine/core/CLumo.h"
#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

MotionTracksUnit::MotionTracksUnit(CLumo& engine)
    : tracks{{0, &engine}, {1, &engine}, {2, &engine}, {3, &engine}}, engine_(engine) {}

int MotionTracksUnit::prepare(const UnitSetup& setup) {
  // Stops at the first track whose init fails and reports 1; the tracks before it stay
  // initialised.
  for (CMotionRecorderTrack& track : tracks)
    if (track.init(setup.geometry.blockLength) != 0) return 1;
  return 0;
}

void MotionTracksUnit::release() {
  for (CMotionRecorderTrack& track : tracks) track.freeBuffers();
}

void MotionTracksUnit::setSampleRate(float sampleRate) {
  for (CMotionRecorderTrack& track : tracks) track.setSampleRate(sampleRate);
}

void MotionTracksUnit::idleVoice(int voice, const VoiceSettings&) {
  for (CMotionRecorderTrack& track : tracks) track.setVoice(voice, VOICE_IDLE);
}

void MotionTracksUnit::updateVoice(int voice, const VoiceSettings& settings) {
  // Sent every block, a voice's state changes only now and then: a track
  // that holds it already has nothing to change.
  for (CMotionRecorderTrack& track : tracks)
    if (track.voiceState(voice) != settings.state) track.setVoice(voice, settings.state);
}

void MotionTracksUnit::render(const UnitBlock&) { engine_.renderMotionTracks(); }

void MotionTracksUnit::clear() {
  for (CMotionRecorderTrack& track : tracks) track.clearVoices();
  // The cleared play positions reach whoever copies them on this count.
  ++engine_.motionTrackChanges_;
}

SignalPort* MotionTracksUnit::source(int source, int voice, bool take) {
  // The index is not checked, so source must lie in SRC_TRACK_FIRST..SRC_TRACK_LAST. When take is
  // false, the track's output port is released and no port is returned.
  CMotionRecorderTrack& track = tracks[source - SRC_TRACK_FIRST];
  if (take) return track.getOutputPort(voice);
  track.releaseOutputPort();
  return nullptr;
}

int MotionTracksUnit::input(int destination, SignalPort* port, int voice, int, bool wire) {
  CMotionRecorderTrack& track = tracks[destination - DST_TRACK_GATE_FIRST];
  if (wire)
    track.connectGate(voice, port);
  else
    track.disconnectGate(voice);
  return 0;
}

}  // namespace lumo::engine
