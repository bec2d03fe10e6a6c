#pragma once
// The host's MIDI as it reaches the sound: notes queued at their frame
// offsets for the render (NoteQueue.h), controllers, wheels, pressure,
// program change and bank select, the MIDI clock's tempo, the RPN/NRPN
// numbers it decodes for the control maps, and the mapped controllers' glide.
//
// Everything but onNoteEvent (also the on-screen keyboard's) runs on the
// host's audio thread: no allocation, no lock (only the record's and the
// control maps' try-locks), no file I/O. A message that reads or writes the
// program record while another thread owns it is held back (HeldBackMidi.h)
// and played by the next callback that owns it.

#include <atomic>
#include <cstdint>

#include "platform/vst2/VstInterface.h"
#include "plugin/controlmaps/ControlManager.h"
#include "plugin/midi/HeldBackMidi.h"
#include "plugin/midi/MidiAwaitingSound.h"
#include "plugin/midi/MidiNRPNHandler.h"
#include "plugin/midi/MidiNRPNListener.h"
#include "plugin/midi/MidiPresetSelection.h"
#include "plugin/midi/NoteQueue.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/LiveProgram.h"

namespace lumo::plugin {

class MidiInput final : public MidiNRPNListener, public ControlMapHandler {
 public:
  // `threads`: the plug-in's marks of its threads.
  MidiInput(const EngineThreads& threads, LiveProgram& program, EngineLink& link, ControlManager& controls,
            MidiPresetSelection& presets);
  MidiInput(const MidiInput&) = delete;
  MidiInput& operator=(const MidiInput&) = delete;

  // ---- The host's events (audio thread, marked as the plug-in's) ----
  // While another thread rewrites the program record (a preset load) or
  // owns it for a moment (a parameter set from the editor), the messages
  // that read or write the record are held back for a later callback.
  // While a new sound is still to land, every message but the clock waits
  // for it and then plays with its timing (MidiAwaitingSound.h): a sound the
  // host set on its audio thread (`hostSounds`, the host's requests noted
  // and carried out) or a program change or bank select of the MIDI itself,
  // handed to the preset worker. The notes sounding before a program change
  // are released as its preset lands; those after it sound with it.
  void processEvents(VstEvents* events, const SoundRequests& hostSounds);
  // ---- The render (audio thread) ----
  // MIDI waits for a sound, or what it waited for is still to play.
  bool hasAwaitedWork() const {
    return !awaitingSound_.empty() || releaseOwed_ || selectionHeldBack_ || link_.notesPlayOn();
  }
  // Before a block of `frames` renders: once the sound is in place (or MIDI
  // has waited for it as long as a player waits), the notes before it are
  // released and the MIDI that waited plays, what is due in this block at
  // its frames. `ownsRecord`: the callback owns the program record.
  void playWhatAwaitedTheSound(int32_t frames, const SoundRequests& hostSounds, bool ownsRecord);
  // Where the host renders offline and the sound has landed before the
  // block: what waited plays in the block to come, from its own frames.
  // False when a sound is still awaited (another program change played).
  bool playWhatAwaitedTheSoundNow(const SoundRequests& hostSounds);
  // The host block of `frames` has rendered (or was left silent).
  void blockEnded(int32_t frames) { awaitingSound_.blockEnded(frames); }
  // How long MIDI waits for a new sound at most before it plays on the sound in place.
  static constexpr double kLongestWaitSeconds = 0.03;

  NoteQueue& notes() { return notes_; }
  // What the audio thread put off while another thread owned the record:
  // held-back MIDI, the curves' refresh after a release, tempo settings.
  // Called where it owns the record.
  void catchUpWithPutOffWork();
  bool hasPutOffWork() const { return !heldBack_.empty() || curvesRefreshPending_ || tempoResendPending_; }
  // One smoothing step of the mapped controllers (once per engine block).
  void tickControlSmoothing();
  // Whether a mapped controller glides (a tick would move a parameter).
  bool controlsGlide() const { return controls_.smoothing().movingCount() > 0; }
  // The engine blocks rendered so far, which the clock's tempo counts.
  void countRenderedBlocks(int64_t rendered);
  // A new tempo from the host or the MIDI clock; the settings that follow
  // it are re-sent from the record when the audio thread owns it.
  void takeTempo(double bpm);

  // ---- Anywhere ----
  // A note from the queue or the on-screen keyboard; velocity 0 releases.
  void onNoteEvent(int note, int velocity, int channel);
  // An entry of the note queue reaching the sound (audio thread): a note, a
  // release, all notes off or all sound off (every voice silent at once).
  void playQueuedNote(int note, int velocity, int channel);
  void handleMidiController(int number, int value);
  // MIDI or a chunk: a chunk the host set wins over a program or bank
  // selection held back before it.
  void chunkSet() { chunksSet_.fetch_add(1, std::memory_order_acq_rel); }
  // 1 once after any MIDI event was handled, then 0 until the next one.
  int32_t takeMidiActivity() { return midiActivity_.exchange(0); }
  int32_t blocksSinceClock() const { return blocksSinceClock_; }

  // ---- What the control maps tell ----
  void onNrpn(int number, int value) override;
  void onPitchBendRange(int semitones) override;
  void applyControlMapValue(int index, float value) override { program_.setParameter(index, value); }
  float controlMapStartValue(int index) override { return program_.getParameter(index); }

 private:
  void queueNoteEvent(int note, int velocity, int channel, int frame);
  // One channel message (status, data) as it reaches the sound: filtered
  // by channel, then applied or, without the record, held back.
  void takeChannelMessage(unsigned char status, int data1, int data2, int frame, bool ownsRecord);
  // A sound MIDI waits for is not in place, with the host's requests as last told.
  bool soundAwaited() const;
  // A program change or bank select (a kept message's status and first data byte).
  static bool isSelection(unsigned char status, int data1);
  // MIDI has waited longer than a player waits: it plays on the sound in
  // place from now on, the notes before the awaited sound released now.
  void stopWaiting();
  // The notes before a landed program change end, with what was queued before it.
  void releaseWhatCameBefore();
  // One MIDI message of a host block (its kind: the status's high nibble,
  // or 0xF8 for a clock tick) reaching the sound.
  void dispatchMidiMessage(int kind, int channel, int data1, int data2, int frame);
  // While a load rewrites the record: notes and all-notes-off are queued,
  // the wheels' and the sustain pedal's latest messages are held back, the
  // rest is passed over.
  void holdBackMidiMessage(int kind, int channel, int data1, int data2, int frame);
  // Plays the held-back messages; called where the record may be touched.
  void replayHeldBackMessages();
  void handleProgramChange(int program);
  void handleBankSelect(int parameter, int value, int count);
  void handleMidiClock();
  void resendTempoParameters();
  void resendTempoIfPending();
  // Tells the editor the four curves anew (a release ends a recording pass).
  void refreshCurves();

  const EngineThreads& threads_;
  LiveProgram& program_;
  EngineLink& link_;
  ControlManager& controls_;
  MidiPresetSelection& presets_;
  // The RPN/NRPN decoder of the controller stream. Audio thread only.
  MidiNRPNHandler nrpn_{this};
  NoteQueue notes_;
  // MIDI that reached the audio thread while another thread owned the
  // record, and work it put off then. Audio thread only.
  HeldBackMidi heldBack_;
  // MIDI sent after a new sound, until it lands and has played. Audio thread only.
  MidiAwaitingSound awaitingSound_;
  // The host's requests for a sound as last told (audio thread).
  SoundRequests hostSounds_;
  // A program change or bank select held back: what follows waits for it.
  bool selectionHeldBack_ = false;
  // A program change went to the worker: the notes before it end as its preset lands.
  bool releaseOwed_ = false;
  // A bank select moved the position since the last program change: the
  // next one loads even the program number in place (another bank's).
  bool bankSelectedSinceProgram_ = false;
  // The requests MIDI stopped waiting for (those counted up to these).
  uint64_t hostSoundsPlayedOn_ = 0;
  uint64_t positionsPlayedOn_ = 0;
  bool curvesRefreshPending_ = false;
  bool tempoResendPending_ = false;
  // Chunks set by the host so far: a selection held back before one is dropped.
  std::atomic<unsigned> chunksSet_{0};
  std::atomic<int32_t> midiActivity_{0};
  int32_t blocksSinceClock_ = 0;
  int64_t lastRenderedBlockCount_ = 0;
};

}  // namespace lumo::plugin
