#include "plugin/midi/MidiInput.h"

#include <algorithm>
#include <utility>

#include "plugin/model/ParameterIds.h"
#include "plugin/sound/EngineThread.h"

namespace lumo::plugin {

namespace {
constexpr float kDataScale = 1.0f / 127.0f;
constexpr float kBendScale = 1.0f / 16384.0f;
constexpr int kEngineBlock = 44;
constexpr int kClocksPerQuarter = 24;
constexpr double kMinClockTempo = 1.0;
constexpr double kMaxClockTempo = 350.0;
}  // namespace

MidiInput::MidiInput(const EngineThreads& threads, LiveProgram& program, EngineLink& link, ControlManager& controls,
                     MidiPresetSelection& presets)
    : threads_(threads), program_(program), link_(link), controls_(controls), presets_(presets) {}

void MidiInput::queueNoteEvent(int note, int velocity, int channel, int frame) {
  midiActivity_ = 1;
  notes_.queue(note, velocity, channel, frame);
}

void MidiInput::processEvents(VstEvents* events, const SoundRequests& hostSounds) {
  if (events == nullptr) return;
  hostSounds_ = hostSounds;
  ProcessLockImpl::AudioSection section(program_.processLock());
  const RecordLock record = program_.lockRecord();
  const bool ownsRecord = section.entered() && record;
  if (ownsRecord) catchUpWithPutOffWork();
  // Behind a sound still to land, and behind what waited for one and is
  // still to play, every message waits its turn.
  bool waiting = !awaitingSound_.empty() || soundAwaited();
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
    // System messages (MIDI clock among them) belong to no channel; the
    // clock is timed as it comes.
    if (status >= 0xF0) {
      const int kind = status == 0xF8 ? 0xF8 : (status & 0xF0);
      if (ownsRecord)
        dispatchMidiMessage(kind, 0, data1, data2, frame);
      else
        holdBackMidiMessage(kind, 0, data1, data2, frame);
      continue;
    }
    // After a sound still to land the message waits for it, and the MIDI
    // channel that sound listens on filters it then.
    if (waiting) {
      awaitingSound_.keep({status, static_cast<unsigned char>(data1), static_cast<unsigned char>(data2), frame});
      continue;
    }
    takeChannelMessage(status, data1, data2, frame, ownsRecord);
    // A program change or bank select may have asked for a sound.
    if ((status & 0xF0) != 0x80 && (status & 0xF0) != 0x90) waiting = soundAwaited();
  }
}

void MidiInput::takeChannelMessage(unsigned char status, int data1, int data2, int frame, bool ownsRecord) {
  const int channel = status & 0x0F;
  const int filter = program_.dispatch().midiChannelFilter();
  if (filter > 0 && channel + 1 != filter) return;
  const int kind = status & 0xF0;
  if (ownsRecord)
    dispatchMidiMessage(kind, channel, data1, data2, frame);
  else
    holdBackMidiMessage(kind, channel, data1, data2, frame);
}

bool MidiInput::isSelection(unsigned char status, int data1) {
  const int kind = status & 0xF0;
  return kind == 0xC0 || (kind == 0xB0 && (data1 == 0 || data1 == 32));
}

bool MidiInput::soundAwaited() const {
  if (selectionHeldBack_) return true;
  if (hostSounds_.pending() && hostSounds_.asked > hostSoundsPlayedOn_) return true;
  const SoundRequests positions = presets_.positionRequests();
  return positions.pending() && positions.asked > positionsPlayedOn_;
}

void MidiInput::stopWaiting() {
  hostSoundsPlayedOn_ = hostSounds_.asked;
  positionsPlayedOn_ = presets_.positionRequests().asked;
  selectionHeldBack_ = false;
  // The notes before the sound end now; the sound that lands later leaves
  // the notes after it sounding (a chunk still to land would release them).
  if (releaseOwed_ || hostSounds_.pending()) releaseWhatCameBefore();
  link_.setNotesPlayOn(true);
}

void MidiInput::releaseWhatCameBefore() {
  releaseOwed_ = false;
  link_.releaseAllVoices();
  // Notes queued before the program change never sound: they came before it.
  notes_.clear();
}

void MidiInput::playWhatAwaitedTheSound(int32_t frames, const SoundRequests& hostSounds, bool ownsRecord) {
  hostSounds_ = hostSounds;
  bool awaited = soundAwaited();
  // Sounds landing from now on release the notes before them, unless MIDI
  // still plays on behind one it stopped waiting for.
  if (link_.notesPlayOn()) {
    const SoundRequests positions = presets_.positionRequests();
    const bool playedOnStillToLand =
        hostSounds_.landed < hostSoundsPlayedOn_ || positions.landed < positionsPlayedOn_;
    if (awaited || !playedOnStillToLand) link_.setNotesPlayOn(false);
  }
  if (awaited && !awaitingSound_.empty()) {
    const double waited = double(awaitingSound_.blockStart() - awaitingSound_.firstKeptTime());
    if (waited * double(link_.inverseSampleRate()) >= kLongestWaitSeconds) {
      stopWaiting();
      awaited = false;
    }
  }
  if (awaited) return;
  if (releaseOwed_) releaseWhatCameBefore();
  // Played on behind a sound the host set that is still to land: a program
  // change or bank select after it waits on for it, as the worker would
  // otherwise carry it out first.
  const bool hostSoundToLand = hostSounds_.landed < hostSoundsPlayedOn_;
  awaitingSound_.replay(
      frames,
      [&](unsigned char status, int data1, int data2, int frame) {
        takeChannelMessage(status, data1, data2, frame, ownsRecord);
      },
      [&] { return soundAwaited(); },
      [&](unsigned char status, unsigned char data1) { return hostSoundToLand && isSelection(status, data1); });
}

bool MidiInput::playWhatAwaitedTheSoundNow(const SoundRequests& hostSounds) {
  hostSounds_ = hostSounds;
  // Another thread replacing the sound holds the engine: a moment later.
  ProcessLockImpl::AudioSection section(program_.processLock());
  if (!section.entered()) return false;
  const RecordLock record = program_.lockRecord();
  const bool ownsRecord = bool(record);
  // A selection held back plays where the record is this thread's.
  if (ownsRecord) catchUpWithPutOffWork();
  if (soundAwaited()) return false;
  if (releaseOwed_) releaseWhatCameBefore();
  awaitingSound_.replay(
      MidiAwaitingSound::kWholeBlock,
      [&](unsigned char status, int data1, int data2, int frame) {
        takeChannelMessage(status, data1, data2, frame, ownsRecord);
      },
      [&] { return soundAwaited(); });
  // A program change it played asks for another sound: this thread waits
  // for it too, and plays what follows it then.
  return awaitingSound_.nothingKept() && !soundAwaited();
}

void MidiInput::dispatchMidiMessage(int kind, int channel, int data1, int data2, int frame) {
  switch (kind) {
    case 0x80: queueNoteEvent(data1, 0, channel, frame); break;
    case 0x90: queueNoteEvent(data1, data2, channel, frame); break;
    case 0xB0:
      if (nrpn_.handleController(data1, data2)) {
        midiActivity_ = 1;
        break;
      }
      if (data1 >= 123) {
        queueNoteEvent(NoteQueue::kAllNotesOff, 0, channel, frame);
        break;
      }
      if (data1 == 120) {
        queueNoteEvent(NoteQueue::kAllSoundOff, 0, channel, frame);
        break;
      }
      midiActivity_ = 1;
      if (data1 == 1) program_.setParameter(MODULATION_WHEEL_CONTROL, float(data2) * kDataScale);
      if (data1 == 4 || data1 == 11) program_.setParameter(FOOT_WHEEL_CONTROL, float(data2) * kDataScale);
      handleMidiController(data1, data2);
      break;
    case 0xA0:
    case 0xD0: {
      midiActivity_ = 1;
      EngineMessage message{};
      message.note = kind == 0xA0 ? data1 : -1;
      message.pressure = float(kind == 0xA0 ? data2 : data1) * kDataScale;
      link_.sendToEngine(message, MSG_AFTERTOUCH);
      break;
    }
    case 0xE0:
      midiActivity_ = 1;
      program_.setParameter(PITCH_WHEEL_CONTROL, float((data2 << 7) | data1) * kBendScale);
      break;
    case 0xC0: handleProgramChange(data1); break;
    case 0xF8:
      handleMidiClock();
      resendTempoIfPending();
      break;
    default: break;
  }
}

void MidiInput::holdBackMidiMessage(int kind, int channel, int data1, int data2, int frame) {
  // The note queue is the audio thread's own.
  if (kind == 0x80 || kind == 0x90) {
    dispatchMidiMessage(kind, channel, data1, data2, frame);
    return;
  }
  if (kind == 0xB0 && (data1 >= 123 || data1 == 120)) {
    queueNoteEvent(data1 == 120 ? NoteQueue::kAllSoundOff : NoteQueue::kAllNotesOff, 0, channel, frame);
    return;
  }
  // The clock is timed as it comes; only the tempo's settings wait.
  if (kind == 0xF8) {
    handleMidiClock();
    return;
  }
  // What follows a program change or bank select waits for the sound it asks for.
  if (isSelection(static_cast<unsigned char>(kind), data1)) selectionHeldBack_ = true;
  heldBack_.hold(HeldBackMidi::Message{kind, channel, data1, data2, chunksSet_.load(std::memory_order_acquire)});
}

void MidiInput::replayHeldBackMessages() {
  selectionHeldBack_ = false;
  const unsigned chunksSet = chunksSet_.load(std::memory_order_acquire);
  heldBack_.replay([this, chunksSet](const HeldBackMidi::Message& message) {
    // A chunk the host set since then wins over a program or bank selection
    // that came before it.
    const bool selection = isSelection(static_cast<unsigned char>(message.kind), message.data1);
    if (selection && message.chunksSetBefore != chunksSet) return;
    dispatchMidiMessage(message.kind, message.channel, message.data1, message.data2, 0);
  });
}

void MidiInput::catchUpWithPutOffWork() {
  replayHeldBackMessages();
  if (curvesRefreshPending_) {
    curvesRefreshPending_ = false;
    refreshCurves();
  }
  resendTempoIfPending();
}

void MidiInput::resendTempoIfPending() {
  if (!tempoResendPending_) return;
  tempoResendPending_ = false;
  resendTempoParameters();
}

void MidiInput::refreshCurves() {
  program_.setParameter(COURBE1_RECORDER, 1.0f);
  program_.setParameter(COURBE2_RECORDER, 1.0f);
  program_.setParameter(COURBE3_RECORDER, 1.0f);
  program_.setParameter(COURBE4_RECORDER, 1.0f);
}

void MidiInput::handleProgramChange(int program) {
  midiActivity_ = 1;
  const int count = presets_.cachedPresetCount();
  if (count <= 0) return;  // an empty sub-bank has nothing to select
  const float step = 1.0f / float(count);
  // A program past the last preset asks for the last.
  const int chosen = std::min(program, count - 1);
  // The same program again, with no bank select since, changes nothing,
  // and nothing waits to be loaded, whichever way the position was written
  // (a program change writes program * step, a load index / count: not
  // always the same float).
  const float position = program_.getParameter(PRESET_POSITION);
  const bool bankSelected = std::exchange(bankSelectedSinceProgram_, false);
  if (!bankSelected && (position == float(chosen) * step || position == float(chosen) / float(count))) return;
  const uint64_t asked = presets_.positionRequests().asked;
  presets_.markProgramChangePending();
  program_.setParameter(PRESET_POSITION, float(chosen) * step);
  // Handed to the worker: the notes before it end as its preset lands.
  if (presets_.positionRequests().asked != asked) releaseOwed_ = true;
  if (auto* edit = program_.editor()) edit->presetChanged();
}

void MidiInput::handleBankSelect(int parameter, int value, int count) {
  if (count <= 0) return;
  const int v = value - 1;
  const float position = float(v) / float(count);
  if (program_.getParameter(parameter) == position) return;
  bankSelectedSinceProgram_ = true;
  program_.setParameter(parameter, v < count ? position : float(count - 1) / float(count));
  if (auto* edit = program_.editor()) edit->presetChanged();
}

void MidiInput::handleMidiClock() {
  // 24 clocks per quarter note, 44 samples per engine block.
  double bpm = 60.0 / (double(blocksSinceClock_) * double(link_.inverseSampleRate()) * kEngineBlock * kClocksPerQuarter);
  if (!(bpm >= kMinClockTempo)) bpm = kMinClockTempo;
  if (bpm > kMaxClockTempo) bpm = kMaxClockTempo;
  takeTempo(bpm);
  blocksSinceClock_ = 0;
}

void MidiInput::takeTempo(double bpm) {
  if (bpm == program_.dispatch().tempo()) return;
  program_.dispatch().setTempo(bpm);
  tempoResendPending_ = true;
}

void MidiInput::resendTempoParameters() {
  // On the audio thread the settings reach the engine at once; what other
  // threads posted before (a program just loaded, still at the old tempo)
  // must land first, or it would undo the new tempo at the next block.
  if (threads_.mayCallEngineDirectly()) link_.engine().applyPostedRequests();
  // Re-sent as the record holds them, no setting of their own: a sound that
  // lands later (a chunk still to come) keeps its own switches.
  program_.resendParameter(ARP_SYNC);
  program_.resendParameter(SYNC_DELAI);
  program_.resendParameter(LFO_SYNC);
}

void MidiInput::handleMidiController(int number, int value) {
  switch (number) {
    case 0: handleBankSelect(BANK_POSITION, value, presets_.cachedBankCount()); return;
    case 32: handleBankSelect(SUB_BANK_POSITION, value, presets_.cachedSubBankCount()); return;
    case 64: {
      EngineMessage message{};
      message.code = value >= 64 ? 1 : 0;
      link_.sendToEngine(message, MSG_SUSTAIN_PEDAL);
      return;
    }
    default: break;
  }
  const float v = float(value) * kDataScale;
  const int kind = number < 128 ? 1 : 2;
  try {
    if (controls_.learnModeOn) controls_.learnController(kind, number, v);
    controls_.applyController(kind, number, v);
  } catch (...) {
    // A control map that fails on one controller must not stop the audio.
  }
}

void MidiInput::onNrpn(int number, int value) { handleMidiController(128 + number, value); }

void MidiInput::onPitchBendRange(int semitones) {
  // PITCH_BEND_COARSE spans 0-12 semitones.
  const int s = std::clamp(semitones, 0, 12);
  program_.setParameter(PITCH_BEND_COARSE, float(s) / 12.0f);
  program_.setParameter(PITCH_BEND_ACTIF, s > 0 ? 1.0f : 0.0f);
}

void MidiInput::tickControlSmoothing() {
  try {
    controls_.tickSmoothing(this);
  } catch (...) {
  }
}

void MidiInput::onNoteEvent(int note, int velocity, int channel) {
  EngineMessage message{};
  message.code = velocity > 0 ? NOTE_CODE_ON : NOTE_CODE_OFF;
  message.note = note;
  message.velocity = velocity > 0 ? velocity : 0;
  link_.sendNote(message);
  if (velocity <= 0) {
    // A release ends any recording pass: the four curves are shown anew (on
    // the audio thread by the next callback that owns the record, when this
    // one does not).
    if (!threads_.onRealTimeThread()) {
      refreshCurves();
    } else if (const RecordLock record = program_.lockRecord()) {
      refreshCurves();
    } else {
      curvesRefreshPending_ = true;
    }
  }
  if (auto* edit = program_.editor()) {
    if (velocity > 0)
      edit->noteOn(note);
    else
      edit->noteOff(note);
  }
}

void MidiInput::playQueuedNote(int note, int velocity, int channel) {
  if (note != NoteQueue::kAllSoundOff) {
    onNoteEvent(note, velocity, channel);
    return;
  }
  // All sound off: every note ends as all notes off ends it, and every
  // voice falls silent at once, with nothing of it left ringing.
  onNoteEvent(NoteQueue::kAllNotesOff, 0, channel);
  link_.releaseAllVoices();
}

void MidiInput::countRenderedBlocks(int64_t rendered) {
  blocksSinceClock_ += int32_t(rendered - lastRenderedBlockCount_);
  lastRenderedBlockCount_ = rendered;
}

}  // namespace lumo::plugin
