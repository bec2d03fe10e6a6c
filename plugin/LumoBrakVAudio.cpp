// The real-time side of the plug-in: the engine's start state, the sample
// rate, the host's MIDI events and the audio callbacks that run the engine in
// 44-sample steps, handing queued notes over at their frame offsets.
//
// Everything reached from processEvents, processReplacing and process runs on
// the host's audio thread: no allocation, no lock (only the record's and the
// control maps' try-locks), no file I/O. The thread is marked for the length
// of each callback, so setParameter knows to call the engine directly and to
// hand preset loads to the worker. A callback touches the program record only
// while it owns it; what it could not do waits for the next one that does.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/sound/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"

using namespace lumo::plugin;
using lumo::plugin::HeldBackMidi;
using lumo::plugin::RecordLock;

namespace {

constexpr float kDataScale = 1.0f / 127.0f;
constexpr float kBendScale = 1.0f / 16384.0f;
constexpr int kEngineBlock = 44;
constexpr int kClocksPerQuarter = 24;
constexpr double kMinClockTempo = 1.0;
constexpr double kMaxClockTempo = 350.0;
constexpr double kZeroHostTempo = 0.0001;

void writeSilence(float** outputs, int channels, VstInt32 frames) {
  if (outputs == nullptr || frames <= 0) return;
  for (int c = 0; c < channels; ++c)
    if (outputs[c] != nullptr) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

}  // namespace

// ---- Start state and sample rate ----

void LumoBrakV::initEngineState() {
  engineLink_.start(numOutputPins_);
  queueCount_ = 0;
  queueReadIndex_ = 0;
  keptReleases_.clear();
  programChangePending_ = 0;
  std::fill(std::begin(queuedNote_), std::end(queuedNote_), 0);
  std::fill(std::begin(queuedVelocity_), std::end(queuedVelocity_), 0);
  std::fill(std::begin(queuedChannel_), std::end(queuedChannel_), 0);
  std::fill(std::begin(queuedFrame_), std::end(queuedFrame_), 0);
  blocksSinceClock_ = 0;
  lastRenderedBlockCount_ = engine().renderedBlockCount();
  midiActivity_ = 0;
  inProcess_ = 0;
  curvesRefreshPending_ = false;
  tempoResendPending_ = false;
  presetWorker_.start();
}

void LumoBrakV::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  engineLink_.setSampleRate(rate);
}

// ---- MIDI ----

void LumoBrakV::queueNoteEvent(int note, int velocity, int channel, int frame) {
  midiActivity_ = 1;
  if (queueCount_ < kNoteQueueLength) {
    queuedNote_[queueCount_] = note;
    queuedVelocity_[queueCount_] = velocity;
    queuedChannel_[queueCount_] = channel;
    queuedFrame_[queueCount_] = frame;
    ++queueCount_;
    return;
  }
  // The queue is full: a release is kept aside, a note-on is dropped.
  if (isRelease(note, velocity)) keptReleases_.keep(note, channel, frame);
}

VstInt32 LumoBrakV::processEvents(VstEvents* events) {
  EngineThreadScope audioThread(this, true);
  if (events == nullptr) return 1;
  // While another thread rewrites the program record (a preset load) or
  // owns it for a moment (a parameter set from the editor), the messages
  // that read or write the record are held back for a later callback.
  ProcessLockImpl::AudioSection section(live_.processLock());
  const RecordLock record = live_.lockRecord();
  const bool ownsRecord = section.entered() && record;
  if (ownsRecord) catchUpWithPutOffWork();
  VstEvent* const* slots = eventSlots(*events);
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    VstEvent* event = slots[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    // Work on a copy: the host's event list is not ours to change.
    auto status = static_cast<unsigned char>(midi->midiData[0]);
    int data1 = midi->midiData[1] & 0x7F;
    int data2 = midi->midiData[2] & 0x7F;
    const int frame = midi->deltaFrames;

    // Controller 0 on channel 16 doubles as a program change on channel 1.
    if (status == 0xBF && data1 == 0) {
      status = 0xC0;
      data1 = data2;
    }
    // System messages (MIDI clock among them) belong to no channel.
    const bool channelMessage = status < 0xF0;
    const int channel = status & 0x0F;
    const int filter = live_.dispatch().midiChannelFilter();
    if (channelMessage && filter > 0 && channel + 1 != filter) continue;

    const int kind = status == 0xF8 ? 0xF8 : (status & 0xF0);
    if (ownsRecord)
      dispatchMidiMessage(kind, channel, data1, data2, frame);
    else
      holdBackMidiMessage(kind, channel, data1, data2, frame);
  }
  return 1;
}

void LumoBrakV::dispatchMidiMessage(int kind, int channel, int data1, int data2, int frame) {
  switch (kind) {
    case 0x80: queueNoteEvent(data1, 0, channel, frame); break;
    case 0x90: queueNoteEvent(data1, data2, channel, frame); break;
    case 0xB0:
      if (controlManager_.handleController(data1, data2)) {
        midiActivity_ = 1;
        break;
      }
      if (data1 >= 123) {
        queueNoteEvent(-1, 0, channel, frame);
        break;
      }
      midiActivity_ = 1;
      if (data1 == 1) setParameter(MODULATION_WHEEL_CONTROL, float(data2) * kDataScale);
      if (data1 == 4 || data1 == 11) setParameter(FOOT_WHEEL_CONTROL, float(data2) * kDataScale);
      handleMidiController(data1, data2);
      break;
    case 0xA0:
    case 0xD0: {
      midiActivity_ = 1;
      EngineMessage message{};
      message.note = kind == 0xA0 ? data1 : -1;
      message.pressure = float(kind == 0xA0 ? data2 : data1) * kDataScale;
      engineLink_.sendToEngine(message, MSG_AFTERTOUCH);
      break;
    }
    case 0xE0:
      midiActivity_ = 1;
      setParameter(PITCH_WHEEL_CONTROL, float((data2 << 7) | data1) * kBendScale);
      break;
    case 0xC0: handleProgramChange(data1); break;
    case 0xF8:
      handleMidiClock();
      resendTempoIfPending();
      break;
    default: break;
  }
}

void LumoBrakV::holdBackMidiMessage(int kind, int channel, int data1, int data2, int frame) {
  // The note queue is the audio thread's own.
  if (kind == 0x80 || kind == 0x90) {
    dispatchMidiMessage(kind, channel, data1, data2, frame);
    return;
  }
  if (kind == 0xB0 && data1 >= 123) {
    queueNoteEvent(-1, 0, channel, frame);
    return;
  }
  // The clock is timed as it comes; only the tempo's settings wait.
  if (kind == 0xF8) {
    handleMidiClock();
    return;
  }
  heldBack_.hold(HeldBackMidi::Message{kind, channel, data1, data2, chunksSet_.load(std::memory_order_acquire)});
}

void LumoBrakV::replayHeldBackMessages() {
  const unsigned chunksSet = chunksSet_.load(std::memory_order_acquire);
  heldBack_.replay([this, chunksSet](const HeldBackMidi::Message& message) {
    // A chunk the host set since then wins over a program or bank selection
    // that came before it.
    const bool selection =
        message.kind == 0xC0 || (message.kind == 0xB0 && (message.data1 == 0 || message.data1 == 32));
    if (selection && message.chunksSetBefore != chunksSet) return;
    dispatchMidiMessage(message.kind, message.channel, message.data1, message.data2, 0);
  });
}

void LumoBrakV::catchUpWithPutOffWork() {
  replayHeldBackMessages();
  if (curvesRefreshPending_) {
    curvesRefreshPending_ = false;
    refreshCurves();
  }
  resendTempoIfPending();
}

void LumoBrakV::resendTempoIfPending() {
  if (!tempoResendPending_) return;
  tempoResendPending_ = false;
  resendTempoParameters();
}

void LumoBrakV::meetMotionCurves() {
  if (!live_.hasRecord()) return;
  // Only a track the engine wrote into since the last meeting can bring
  // recorded points.
  unsigned written = 0;
  for (int track = 0; track < kMotionTracks; ++track) {
    const uint32_t writes = engine().getMotionCurveWrites(track);
    if (writes != metCurveWrites_[track]) written |= 1u << track;
    metCurveWrites_[track] = writes;
  }
  motionCurves_.meet(live_.record(), written);
}

void LumoBrakV::refreshCurves() {
  setParameter(COURBE1_RECORDER, 1.0f);
  setParameter(COURBE2_RECORDER, 1.0f);
  setParameter(COURBE3_RECORDER, 1.0f);
  setParameter(COURBE4_RECORDER, 1.0f);
}

void LumoBrakV::handleProgramChange(int program) {
  midiActivity_ = 1;
  const int count = presetCountCache_;
  if (count <= 0) return;  // an empty sub-bank has nothing to select
  const float step = 1.0f / float(count);
  // The same program again changes nothing, and nothing waits to be loaded.
  if (getParameter(PRESET_POSITION) == float(program) * step) return;
  programChangePending_ = 1;
  setParameter(PRESET_POSITION, program < count ? float(program) * step : float(count - 1) * step);
  if (auto* edit = getEditorInterface()) edit->presetChanged();
}

void LumoBrakV::handleBankSelect(int parameter, int value, int count) {
  if (count <= 0) return;
  const int v = value - 1;
  const float position = float(v) / float(count);
  if (getParameter(parameter) == position) return;
  setParameter(parameter, v < count ? position : float(count - 1) / float(count));
  if (auto* edit = getEditorInterface()) edit->presetChanged();
}

void LumoBrakV::handleMidiClock() {
  // 24 clocks per quarter note, 44 samples per engine block.
  double bpm = 60.0 / (double(blocksSinceClock_) * double(engineLink_.inverseSampleRate()) * kEngineBlock * kClocksPerQuarter);
  if (!(bpm >= kMinClockTempo)) bpm = kMinClockTempo;
  if (bpm > kMaxClockTempo) bpm = kMaxClockTempo;
  takeTempo(bpm);
  blocksSinceClock_ = 0;
}

void LumoBrakV::takeTempo(double bpm) {
  if (bpm == live_.dispatch().tempo()) return;
  live_.dispatch().setTempo(bpm);
  tempoResendPending_ = true;
}

void LumoBrakV::resendTempoParameters() {
  // On the audio thread the settings reach the engine at once; what other
  // threads posted before (a program just loaded, still at the old tempo)
  // must land first, or it would undo the new tempo at the next block.
  if (mayCallEngineDirectly(this)) engine().applyPostedRequests();
  setParameter(ARP_SYNC, getParameter(ARP_SYNC));
  setParameter(SYNC_DELAI, getParameter(SYNC_DELAI));
  setParameter(LFO_SYNC, getParameter(LFO_SYNC));
}

void LumoBrakV::handleMidiController(int number, int value) {
  switch (number) {
    case 0: handleBankSelect(BANK_POSITION, value, bankCountCache_); return;
    case 32: handleBankSelect(SUB_BANK_POSITION, value, subBankCountCache_); return;
    case 64: {
      EngineMessage message{};
      message.code = value >= 64 ? 1 : 0;
      engineLink_.sendToEngine(message, MSG_SUSTAIN_PEDAL);
      return;
    }
    default: break;
  }
  const float v = float(value) * kDataScale;
  const int kind = number < 128 ? 1 : 2;
  try {
    if (controlManager_.learnModeOn) controlManager_.learnController(kind, number, v);
    controlManager_.applyController(kind, number, v);
  } catch (...) {
    // A control map that fails on one controller must not stop the audio.
  }
}

void LumoBrakV::onNrpn(int number, int value) { handleMidiController(128 + number, value); }

void LumoBrakV::onPitchBendRange(int semitones) {
  // PITCH_BEND_COARSE spans 0-12 semitones.
  const int s = std::clamp(semitones, 0, 12);
  setParameter(PITCH_BEND_COARSE, float(s) / 12.0f);
  setParameter(PITCH_BEND_ACTIF, s > 0 ? 1.0f : 0.0f);
}

void LumoBrakV::tickControlSmoothing() {
  try {
    controlManager_.tickSmoothing(this);
  } catch (...) {
  }
}

void LumoBrakV::onNoteEvent(int note, int velocity, int channel) {
  EngineMessage message{};
  message.code = velocity > 0 ? NOTE_CODE_ON : NOTE_CODE_OFF;
  message.note = note;
  message.velocity = velocity > 0 ? velocity : 0;
  engineLink_.sendToEngine(message, MSG_NOTE);
  if (velocity <= 0) {
    // A release ends any recording pass: the four curves are shown anew (on
    // the audio thread by the next callback that owns the record, when this
    // one does not).
    if (!onRealTimeThreadOf(this)) {
      refreshCurves();
    } else if (const RecordLock record = live_.lockRecord()) {
      refreshCurves();
    } else {
      curvesRefreshPending_ = true;
    }
  }
  if (auto* edit = getEditorInterface()) {
    if (velocity > 0)
      edit->noteOn(note);
    else
      edit->noteOff(note);
  }
}

// ---- Audio ----

void LumoBrakV::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  EngineThreadScope audioThread(this, true);
  renderHostBlock(inputs, outputs, sampleFrames, false);
}

void LumoBrakV::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  EngineThreadScope audioThread(this, true);
  renderHostBlock(inputs, outputs, sampleFrames, true);
}

void LumoBrakV::takeHostTempo() {
  const VstTimeInfo* info = getTimeInfo(kVstTempoValid);
  if (info == nullptr || (info->flags & kVstTempoValid) == 0 || !std::isfinite(info->tempo)) return;
  takeTempo(info->tempo > 0.0 ? info->tempo : kZeroHostTempo);
}

void LumoBrakV::renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate) {
  const VstInt32 frames = std::max<VstInt32>(sampleFrames, 0);
  // Still set: the previous callback did not end normally (or was cut short).
  const bool cutShort = inProcess_ != 0;
  inProcess_ = 1;
  // The render reads the program record: it runs only inside the audio
  // section, which a thread rewriting the record waits for and keeps out.
  ProcessLockImpl::AudioSection section(live_.processLock());
  if (engineLink_.sampleRateChanging() || (engineLink_.isReady() && !section.entered())) {
    // The queued notes wait for the next callback, which starts with all
    // notes off. A replacing callback never leaves the host's buffers stale.
    if (!accumulate) writeSilence(outputs, 2, frames);
    return;
  }
  if (!engineLink_.isReady()) {
    if (!accumulate) writeSilence(outputs, 2, frames);
    queueCount_ = 0;
    keptReleases_.clear();
    inProcess_ = 0;
    return;
  }
  if (cutShort) engine().allNotesOff();
  if (engineLink_.takeAllNotesOffRequest()) engine().allNotesOff();
  takeHostTempo();
  // Record work (held-back MIDI, a catch-up, mapped controllers' glides,
  // finished recordings) waits while another thread owns the record.
  const RecordLock record = live_.lockRecord();
  if (record) {
    if (engineLink_.takeCatchUpRequest()) live_.catchUpWithRecord();
    catchUpWithPutOffWork();
    // Curves set by other threads reach the tracks before they play.
    meetMotionCurves();
  }

  // The engine's input FIFO holds 8192 samples: a long host block is pushed
  // a part at a time, each part rendered before the next is pushed.
  constexpr VstInt32 kInputPart = CLumo::kInputFifoLength / 2;
  const float* inputLeft = inputs != nullptr ? inputs[0] : nullptr;
  const float* inputRight = inputLeft != nullptr ? inputs[1] : nullptr;
  VstInt32 pushed = inputLeft != nullptr ? 0 : frames;  // frames whose input the engine has

  float* left = outputs != nullptr ? outputs[0] : nullptr;
  float* right = outputs != nullptr ? outputs[1] : nullptr;
  VstInt32 position = 0;
  queueReadIndex_ = 0;
  const auto playRelease = [this](int note, int channel) { onNoteEvent(note, 0, channel); };
  for (;;) {
    if (position == pushed && pushed < frames) {
      const VstInt32 part = std::min(kInputPart, frames - pushed);
      engine().pushAudioInput(inputLeft + pushed, inputRight != nullptr ? inputRight + pushed : nullptr, part);
      pushed += part;
    }
    while (queueReadIndex_ < queueCount_ && queuedFrame_[queueReadIndex_] <= position) {
      onNoteEvent(queuedNote_[queueReadIndex_], queuedVelocity_[queueReadIndex_], queuedChannel_[queueReadIndex_]);
      ++queueReadIndex_;
    }
    // Releases kept aside came after every queued entry: they follow them.
    if (queueReadIndex_ == queueCount_) keptReleases_.playDue(position, false, playRelease);
    // Mapped controllers glide one step per engine block, whatever the host's block size.
    if (engine().rendersBlockFor(pushed - position) && record) tickControlSmoothing();
    int32_t delivered = pushed - position;
    int32_t more = 0;
    float* l = left != nullptr ? left + position : nullptr;
    float* r = right != nullptr ? right + position : nullptr;
    if (accumulate)
      engine().renderAccumulating(l, r, delivered, more);
    else
      engine().renderReplacing(l, r, delivered, more);
    // The clock tempo counts engine blocks actually rendered, not calls.
    const int64_t rendered = engine().renderedBlockCount();
    blocksSinceClock_ += int32_t(rendered - lastRenderedBlockCount_);
    lastRenderedBlockCount_ = rendered;
    if (delivered <= 0) break;
    position += delivered;
  }
  // Entries whose frame lies beyond this block: note-ons are dropped, while
  // releases, like any still kept aside, reach the engine now (it plays them
  // in its next block), so that no note is left sounding.
  for (; queueReadIndex_ < queueCount_; ++queueReadIndex_)
    if (isRelease(queuedNote_[queueReadIndex_], queuedVelocity_[queueReadIndex_]))
      playRelease(queuedNote_[queueReadIndex_], queuedChannel_[queueReadIndex_]);
  keptReleases_.playDue(frames, true, playRelease);
  queueCount_ = 0;
  if (record) {
    // What the tracks recorded and the play positions, for the record and the editor.
    meetMotionCurves();
    for (int track = 0; track < kMotionTracks; ++track) {
      // Copied only when it may have changed (5 kB a callback otherwise).
      const uint32_t changes = engine().getMotionPlayHistoryChanges(track);
      if (changes == shownPlayHistoryChanges_[track]) continue;
      shownPlayHistoryChanges_[track] = changes;
      std::memcpy(shownPlayHistory_[track], engine().getMotionPlayHistory(track), sizeof(shownPlayHistory_[track]));
    }
    takeFinishedRecordings();
  }
  // An effect switched on from this thread waits for its lines, or a
  // switched-off one left memory to free: the worker does either.
  if (engine().effectLinesNeedService()) presetWorker_.requestService();
  inProcess_ = 0;
}
