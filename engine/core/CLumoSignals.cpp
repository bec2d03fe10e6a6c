// Engine-level signal ports, the editor's accessors and the motion
// recorder's events to the editor.

#include "engine/core/CLumo.h"

using namespace lumo::engine;

SignalPort* CLumo::engineSignal(int kind, int voice) {
  if (!ready_) return nullptr;
  const bool validVoice = voice >= 0 && voice < kMaxVoices;
  auto perVoice = [&](int index) { return validVoice ? &voiceSignals_[voice][index] : nullptr; };
  switch (kind) {
    case SIGNAL_GATE: return perVoice(VS_GATE);
    case SIGNAL_EXPRESSION: return &globalSignals_[GS_EXPRESSION];
    case SIGNAL_MOD_WHEEL: return &globalSignals_[GS_MOD_WHEEL];
    case SIGNAL_VELOCITY: return perVoice(VS_VELOCITY);
    case SIGNAL_PRESSURE: return perVoice(VS_PRESSURE);
    case SIGNAL_PITCH_WHEEL: return &globalSignals_[GS_PITCH_WHEEL];
    case SIGNAL_KEYBOARD: return perVoice(VS_KEYBOARD);
    case SIGNAL_VOICE_POSITION: return perVoice(VS_POSITION);
    case SIGNAL_RANDOM_1: return perVoice(VS_RANDOM_1);
    case SIGNAL_RANDOM_2: return perVoice(VS_RANDOM_2);
    case SIGNAL_AMP_VCA_OUT: return validVoice ? units_.amplifier.unit.outputPort(COutputAmp::kOutputLowPass, voice) : nullptr;
    case SIGNAL_EXTERNAL_INPUT: return &globalSignals_[GS_INPUT];
    default: return nullptr;
  }
}

int CLumo::getVoiceGate(int voice) const {
  // The render thread publishes the gates at the end of every block.
  if (voice < 0 || voice >= kMaxVoices) return 0;
  return publishedGates_[voice].load(std::memory_order_relaxed);
}

// Out-of-range voices are clamped rather than refused: -3 reads voice 0 and kMaxVoices + 2 reads
// the last voice.
VoiceSnapshot CLumo::inspectVoice(int voice) const {
  const EngineVoice& v = voices_[voice < 0 ? 0 : voice >= kMaxVoices ? kMaxVoices - 1 : voice];
  return VoiceSnapshot{v.state,
                       v.note,
                       v.velocity,
                       v.targetFrequency,
                       v.glideNote,
                       v.frequency,
                       {v.oscFrequency[0], v.oscFrequency[1], v.oscFrequency[2]},
                       v.filterCutoff,
                       v.mixBalance,
                       v.wheelDepth,
                       v.gate};
}

// The editor message holds four words: the event kind (0 started, 1 stopped), the track, the
// parameter for a stop, then 0.
void CLumo::recordingStarted(int track) {
  const int32_t message[4] = {0, track, 0, 0};
  editorQueue_->push(message);  // a full queue drops the event
}

void CLumo::recordingStopped(int track, int parameter, int slot, float position) {
  // For a slot outside 0..kMaxVoices-1 no stop marker is kept, but the stop event still goes to
  // the editor.
  if (slot >= 0 && slot < kMotionTracks) {
    if (markers_) markers_[4 + slot] = position;
    // The marker is stored before the slot's bit is set with release, so takeFinishedRecording,
    // clearing that bit with acquire, reads this position.
    finishedStopMarker_[slot].store(position, std::memory_order_relaxed);
    finishedRecordings_.fetch_or(1u << slot, std::memory_order_release);
  }
  const int32_t message[4] = {1, track, parameter, 0};
  editorQueue_->push(message);
}
