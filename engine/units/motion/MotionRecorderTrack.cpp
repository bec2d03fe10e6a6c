/*
 * Records the changes of one parameter into a curve of kCurvePoints values while a gate is held,
 * then plays that curve back to each voice as one constant value per block. render chooses between
 * the two. While recording is armed, renderRecording watches every voice's gate to start and end a
 * single pass, advancing one position per block. Otherwise, once connected, renderPlayback moves
 * each active voice's own read position between the start and stop markers. init must come before
 * render, which does nothing without both the curve and the port buffers.
 */
#include "engine/units/motion/MotionRecorderTrack.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

using lumo::engine::kMaxVoices;

CMotionRecorderTrack::CMotionRecorderTrack(int trackNumber, IAutomationRecorderEvent* listener)
    : track_(trackNumber), listener_(listener) {
  std::fill(std::begin(voiceState_), std::end(voiceState_), VOICE_IDLE);
}

// Frees first, so calling it again drops the old buffers. Each voice's port owns kPortHistory
// history floats followed by its block, and samples points just past the history. Returns 1 for
// unusable dimensions or a failed allocation.
int CMotionRecorderTrack::init(int blockLength) {
  freeBuffers();
  if (!lumo::engine::UnitDimensions{blockLength, kPortHistory}.usable()) return 1;
  blockLength_ = blockLength;
  const int stride = kPortHistory + blockLength_;
  buffer_ = lumo::engine::allocateArray<float>(std::size_t(stride) * kMaxVoices);
  if (!buffer_) return 1;
  for (int v = 0; v < kMaxVoices; ++v) {
    SignalPort& port = outputs_[v];
    port = SignalPort{};
    port.controlFlag = 1;
    port.samples = buffer_.get() + v * stride + kPortHistory;
    port.historyLength = kPortHistory;
    port.blockLength = blockLength_;
    voiceState_[v] = VOICE_IDLE;
  }
  activeVoices_ = silencedVoices_ = 0;
  return 0;
}

void CMotionRecorderTrack::freeBuffers() {
  buffer_.reset();
  for (SignalPort& port : outputs_) port = SignalPort{};
}

// At fs 44100 the interval is 200 blocks and at 88200 it is 100; it is never below 1, and a
// non-positive rate gives 200.
void CMotionRecorderTrack::setSampleRate(float fs) {
  // Play positions reach the display about every 200 ms.
  displayInterval_ = fs > 0.0f ? std::max(1, static_cast<int>(8820000.0f / fs)) : 200;
}

// The negated comparison sends NaN, like anything below -1, to -1.
float CMotionRecorderTrack::markerOf(float marker) {
  if (!(marker >= -1.0f)) return -1.0f;
  return marker > 1.0f ? 1.0f : marker;
}

// Truncates to a point index; NaN and negative positions give point 0, and anything past the end
// gives the last point.
int CMotionRecorderTrack::pointOf(double position) {
  if (!(position >= 0.0)) return 0;
  return position >= kCurvePoints - 1 ? kCurvePoints - 1 : static_cast<int>(position);
}

// Settings 0, 0.5 and 1 give 0.5x, 1x and 2x speed; a non-finite setting gives 1x.
void CMotionRecorderTrack::setSpeed(float setting) {
  const float x = std::isfinite(setting) ? std::clamp(setting, 0.0f, 1.0f) : 0.5f;
  speed_ = std::exp2(2.0 * x - 1.0);
}

void CMotionRecorderTrack::setRecordArm(float value) {
  // Disarming in the middle of a pass keeps what was written so far.
  recording_ = false;
  recordState_.store(value > 0.5f ? kRecordArmed : kRecordOff, std::memory_order_relaxed);
}

// startRecording resets the captured parameter to -1, so the first parameter offered afterwards
// becomes the recorded one. Only that parameter's values update lastValue_.
void CMotionRecorderTrack::offerParameterChange(int parameter, float value) {
  if (recordedParameter_ == -1) {
    recordedParameter_ = parameter;
    // Caught late in the pass: what passed already takes the value too.
    if (recording_ && curve_) {
      // Curve points hold value - 0.5. This backfills every point up to the current position.
      for (int i = 0; i <= pointOf(double(recordBlocks_) * kPointsPerBlock); ++i) curve_[i] = value - 0.5f;
      ++curveWrites_;
    }
  }
  if (parameter == recordedParameter_) lastValue_ = value;
}

void CMotionRecorderTrack::setVoice(int voice, int32_t state) {
  if (voice < 0 || voice >= kMaxVoices) return;
  voiceState_[voice] = state;
  const uint32_t bit = 1u << voice;
  activeVoices_ = state == VOICE_ACTIVE ? activeVoices_ | bit : activeVoices_ & ~bit;
}

void CMotionRecorderTrack::connectGate(int voice, SignalPort* port) {
  if (voice >= 0 && voice < kMaxVoices) gate_[voice] = port;
}

void CMotionRecorderTrack::disconnectGate(int voice) {
  if (voice >= 0 && voice < kMaxVoices) gate_[voice] = nullptr;
}

SignalPort* CMotionRecorderTrack::getOutputPort(int voice) {
  if (voice < 0 || voice >= kMaxVoices || !outputs_[voice].samples) return nullptr;
  ++users_;
  return &outputs_[voice];
}

void CMotionRecorderTrack::releaseOutputPort() {
  if (users_ > 0) --users_;
}

float CMotionRecorderTrack::output(int voice) const {
  const SignalPort& port = outputs_[clampVoice(voice)];
  return port.samples ? port.samples[0] : 0.0f;
}

// The voice is not range-checked. Clearing the silenced bit lets silencePendingVoices zero this
// voice again later.
void CMotionRecorderTrack::writeOutput(int voice, float value) {
  float* samples = outputs_[voice].samples;
  if (samples) std::fill(samples, samples + blockLength_, value);
  silencedVoices_ &= ~(1u << voice);
}

void CMotionRecorderTrack::silencePendingVoices() {
  // Takes the lowest pending bit each turn. Each active voice is zeroed once and then skipped
  // until writeOutput writes to it again.
  for (uint32_t pending = activeVoices_ & ~silencedVoices_; pending != 0; pending &= pending - 1) {
    const int v = __builtin_ctz(pending);
    writeOutput(v, 0.0f);
    silencedVoices_ |= 1u << v;
  }
}

void CMotionRecorderTrack::clearPlayHistory() {
  ++historyChanges_;
  std::fill(std::begin(history_), std::end(history_), 0.0f);
  std::fill(std::begin(blockCounter_), std::end(blockCounter_), 0);
}

void CMotionRecorderTrack::clearVoices() {
  // Zeroes the history as well as the block of every port, and marks all voices as already
  // silenced.
  if (buffer_) std::fill(buffer_.get(), buffer_.get() + std::size_t(kPortHistory + blockLength_) * kMaxVoices, 0.0f);
  silencedVoices_ = ~0u;
  std::fill(std::begin(readPosition_), std::end(readPosition_), 0.0);
  clearPlayHistory();
}

// Maps a marker of -1..1 to a curve position of 0..kCurvePoints; a marker of 0 gives half the
// curve.
double CMotionRecorderTrack::startPosition() const { return (startMarker_ + 1.0) * 0.5 * kCurvePoints; }
double CMotionRecorderTrack::stopPosition() const { return (stopMarker_ + 1.0) * 0.5 * kCurvePoints; }

void CMotionRecorderTrack::render() {
  if (!curve_ || !buffer_) return;
  if (recordState() != kRecordOff)
    renderRecording();
  else if (connected())
    renderPlayback();
}

// ---- Recording ----

void CMotionRecorderTrack::startRecording() {
  recording_ = true;
  if (listener_) listener_->recordingStarted(track_);
  recordState_.store(kRecording, std::memory_order_relaxed);
  recordedParameter_ = -1;
  recordBlocks_ = 0;
  lastWritten_ = 0;
}

// The stop marker is the reached position scaled back to -1..1: a pass that ends halfway through
// the curve gives 0. The listener's slot argument is the track number.
void CMotionRecorderTrack::endRecording() {
  const double position = double(recordBlocks_) * kPointsPerBlock;
  // The rest of the curve holds the last point written.
  const int last = pointOf(position);
  std::fill(curve_ + last, curve_ + kCurvePoints, curve_[last]);
  ++curveWrites_;
  stopMarker_ = markerOf(static_cast<float>(position * 2.0 / kCurvePoints - 1.0));
  if (listener_) listener_->recordingStopped(track_, recordedParameter_, track_, stopMarker_);
  recordState_.store(kRecordOff, std::memory_order_relaxed);
  recordedParameter_ = -1;
  lastValue_ = 0.0f;
  recording_ = false;
}

void CMotionRecorderTrack::renderRecording() {
  // A track that records plays nothing back.
  silenceActiveVoices();
  ++historyChanges_;
  for (int v = 0; v < kMaxVoices; ++v) {
    history_[v * kHistoryEntries] = 0.0f;
    const SignalPort* port = gate_[v];
    if (!port || port->kind != PORT_KIND_GATE || !port->events) continue;
    const GateRecord& gate = *reinterpret_cast<const GateRecord*>(port->events);
    // A changed gate or a trigger either starts a pass or ends one. A gate of 1 restarts the pass
    // even in the middle of one, and any voice's gate drives the same single pass.
    if (gate.gate != previousGate_[v] || gate.trigger == 1) {
      if (gate.gate == 1)
        startRecording();
      else if (recording_)
        endRecording();
    }
    previousGate_[v] = gate.gate;
  }
  if (!recording_) return;
  ++recordBlocks_;
  const double position = double(recordBlocks_) * kPointsPerBlock;
  // The pass ends by itself at the end of the curve.
  if (position >= kCurvePoints) {
    endRecording();
    return;
  }
  const int point = static_cast<int>(position);
  // A point is written only when the position enters a new integer point. Because startRecording
  // sets lastWritten_ to 0, this step never writes point 0.
  if (point != lastWritten_) {
    curve_[point] = lastValue_ - 0.5f;
    ++curveWrites_;
    lastWritten_ = point;
  }
}

// ---- Playback ----

void CMotionRecorderTrack::renderPlayback() {
  ++historyChanges_;
  const double start = startPosition();
  const double stop = stopPosition();
  for (int v = 0; v < kMaxVoices; ++v) {
    const SignalPort* port = gate_[v];
    if (!port || port->kind != PORT_KIND_GATE || !port->events) continue;
    const GateRecord& gate = *reinterpret_cast<const GateRecord*>(port->events);
    // Only a rising gate, or a trigger while the gate is high, moves the voice's read position to
    // the start marker.
    if ((gate.gate != previousGate_[v] || gate.trigger == 1) && gate.gate == 1) {
      // A key press starts this voice's reading at the start marker.
      std::fill(history_ + v * kHistoryEntries, history_ + (v + 1) * kHistoryEntries, 0.0f);
      blockCounter_[v] = 0;
      readPosition_[v] = static_cast<int>(start);
      lastWritten_ = 0;
    }
    previousGate_[v] = gate.gate;
  }

  // While reading is off, positions stay where they are and every active voice outputs 0.
  const bool reading = read_ > 0.5f;
  // A quantum is (120 / kFixedTempo) * (48 / quantizeSteps_) points, and at least 1. A value of 0
  // selects linear interpolation.
  const int quantumPoints = quantizeSteps_ > 0
                                ? std::max(1, static_cast<int>((120.0f / kFixedTempo) * (48.0f / float(quantizeSteps_))))
                                : 0;
  for (int v = 0; v < kMaxVoices; ++v) {
    float* row = history_ + v * kHistoryEntries;
    // Inactive voices get a cleared display row, and their output block is left as it was.
    if (voiceState_[v] != VOICE_ACTIVE) {
      std::fill(row, row + kHistoryEntries, 0.0f);
      continue;
    }
    double& position = readPosition_[v];
    if (reading) position += speed_ * kPointsPerBlock;
    // Without looping, a position past the stop marker is held at the stop marker. With the stop
    // marker at 1, stop equals kCurvePoints, so the final clamp keeps the index at the last point.
    if (position >= kCurvePoints) position = loop_ ? start : kCurvePoints - 1;
    if (position >= stop) position = loop_ ? start : stop;
    // A start or stop marker at the very end must not read past the curve.
    if (position >= kCurvePoints) position = kCurvePoints - 1;
    const int i = pointOf(position);
    const int j = std::min(i + 1, kCurvePoints - 1);
    const float frac = static_cast<float>(std::clamp(position - i, 0.0, 1.0));

    // Every displayInterval_ + 1 blocks, the row shifts right by one entry and the newest point
    // index goes into row[0].
    if (++blockCounter_[v] > displayInterval_) {
      displayUpdate_.store(true, std::memory_order_relaxed);
      blockCounter_[v] = 0;
      std::copy_backward(row, row + kHistoryEntries - 1, row + kHistoryEntries);
      row[0] = float(i);
    }

    float value = 0.0f;
    if (reading) {
      // This holds the value at the start of the quantum: with a quantum of 4 points, i = 7 reads
      // point 4.
      if (quantumPoints > 0)
        value = curve_[(i / quantumPoints) * quantumPoints] * amount_;
      else
        value = ((1.0f - frac) * curve_[i] + frac * curve_[j]) * amount_;
    }
    writeOutput(v, value);
  }
}
