// The real-time side of the plug-in: the engine's start state, the sample
// rate, the host's events and the audio callbacks that run the engine in
// 44-sample steps, handing queued notes over at their frame offsets.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/LumoBrakV.h"

namespace {
void writeSilence(float** outputs, int channels, VstInt32 frames) {
  if (outputs == nullptr || frames <= 0) return;
  for (int c = 0; c < channels; ++c)
    if (outputs[c] != nullptr) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}
}  // namespace

void LumoBrakV::initEngineState() {
  engineSampleRate_ = 44100.0f;
  EngineMessage setup{};
  setup.voiceCount = numOutputPins_;
  engine_.init(setup);
  EngineMessage rate{};
  rate.sampleRate = 44100.0f;
  engine_.handleMessage(rate, MSG_SAMPLE_RATE);
  engineReady_ = engine_.isReady() ? 1 : 0;
  queueCount_ = 0;
  queueReadIndex_ = 0;
  programChangePending_ = 0;
  std::fill(std::begin(queuedNote_), std::end(queuedNote_), 0);
  std::fill(std::begin(queuedVelocity_), std::end(queuedVelocity_), 0);
  std::fill(std::begin(queuedChannel_), std::end(queuedChannel_), 0);
  std::fill(std::begin(queuedFrame_), std::end(queuedFrame_), 0);
  tempo_ = 120.0;
  blocksSinceClock_ = 0;
  midiActivity_ = 0;
  midiChannelFilter_ = -1;
  inProcess_ = 0;
  repushing_ = 0;
}

void LumoBrakV::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  sampleRateChanging_ = 1;
  engineSampleRate_ = (std::isfinite(rate) && rate >= 1.0f) ? rate : 1.0f;
  inverseSampleRate_ = 1.0f / engineSampleRate_;
  EngineMessage message{};
  message.sampleRate = engineSampleRate_;
  // The host calls this outside the audio callbacks; the engine applies it at
  // the start of its next block.
  engine_.postMessage(message, MSG_SAMPLE_RATE);
  sampleRateChanging_ = 0;
}

void LumoBrakV::setParameter(VstInt32 index, float value) {
  if (!programRecords_) return;
  parameterTable_.setValue(index, value, *programRecords_);
  if (auto* edit = dynamic_cast<LumoBrakVEdit*>(editor)) edit->setParameter(index, value);
}

void LumoBrakV::queueNoteEvent(int note, int velocity, int channel, int frame) {
  queuedNote_[queueCount_] = note;
  queuedVelocity_[queueCount_] = velocity;
  queuedChannel_[queueCount_] = channel;
  queuedFrame_[queueCount_] = frame;
  // A full queue keeps overwriting its last entry rather than growing.
  if (++queueCount_ >= kNoteQueueLength) queueCount_ = kNoteQueueLength - 1;
  midiActivity_ = 1;
}

VstInt32 LumoBrakV::processEvents(VstEvents* events) {
  if (events == nullptr) return 1;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    VstEvent* event = events->events[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    auto* midi = reinterpret_cast<VstMidiEvent*>(event);
    const unsigned char status = static_cast<unsigned char>(midi->midiData[0]);
    const int data1 = midi->midiData[1] & 0x7F;
    const int data2 = midi->midiData[2] & 0x7F;
    const int channel = status & 0x0F;
    if (status < 0xF0 && midiChannelFilter_ > 0 && channel + 1 != midiChannelFilter_) continue;
    switch (status & 0xF0) {
      case 0x80:
        queueNoteEvent(data1, 0, channel, midi->deltaFrames);
        break;
      case 0x90:
        queueNoteEvent(data1, data2, channel, midi->deltaFrames);
        break;
      case 0xB0:
        if (data1 >= 123) queueNoteEvent(-1, 0, channel, midi->deltaFrames);
        break;
      default:
        break;
    }
  }
  return 1;
}

void LumoBrakV::onNoteEvent(int note, int velocity, int channel) {
  EngineMessage message{};
  message.code = velocity > 0 ? NOTE_CODE_ON : NOTE_CODE_OFF;
  message.note = note;
  message.velocity = velocity;
  engine_.handleMessage(message, MSG_NOTE);
  if (auto* edit = getEditorInterface()) {
    if (velocity > 0)
      edit->noteOn(note);
    else
      edit->noteOff(note);
  }
}

void LumoBrakV::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  renderHostBlock(inputs, outputs, sampleFrames, false);
}

void LumoBrakV::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  renderHostBlock(inputs, outputs, sampleFrames, true);
}

void LumoBrakV::renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate) {
  if (outputs == nullptr || sampleFrames <= 0) return;
  // Still set: the previous callback did not end normally (or was cut short).
  if (inProcess_) engine_.allNotesOff();
  inProcess_ = 1;
  if (!engineReady_) {
    if (!accumulate) writeSilence(outputs, 2, sampleFrames);
    queueCount_ = 0;
    inProcess_ = 0;
    return;
  }
  if (sampleRateChanging_ || isProcessLocked()) {
    // The queued notes wait for the next callback, which starts with all notes off.
    // A replacing callback never leaves the host's buffers stale.
    if (!accumulate) writeSilence(outputs, 2, sampleFrames);
    return;
  }
  if (inputs != nullptr && inputs[0] != nullptr) engine_.pushAudioInput(inputs[0], inputs[1], sampleFrames);

  float* left = outputs[0];
  float* right = outputs[1] != nullptr ? outputs[1] : outputs[0];
  if (left == nullptr) left = right;
  if (left == nullptr) return;
  VstInt32 position = 0;
  queueReadIndex_ = 0;
  for (;;) {
    while (queueReadIndex_ < queueCount_ && queuedFrame_[queueReadIndex_] <= position) {
      onNoteEvent(queuedNote_[queueReadIndex_], queuedVelocity_[queueReadIndex_], queuedChannel_[queueReadIndex_]);
      ++queueReadIndex_;
    }
    int32_t frames = sampleFrames - position;
    int32_t more = 0;
    if (accumulate)
      engine_.renderAccumulating(left + position, right + position, frames, more);
    else
      engine_.renderReplacing(left + position, right + position, frames, more);
    ++blocksSinceClock_;
    if (frames <= 0) break;
    position += frames;
  }
  // Entries whose frame lies beyond this block are dropped.
  queueCount_ = 0;
  inProcess_ = 0;
}
