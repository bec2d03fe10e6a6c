// The real-time side of the plug-in: the engine's start state, the sample
// rate, the host's MIDI events (handed to MidiInput) and the audio callbacks
// that run the engine in 44-sample steps, handing queued notes over at their
// frame offsets.
//
// Everything reached from processEvents, processReplacing and process runs on
// the host's audio thread: no allocation, no lock (only the record's and the
// control maps' try-locks), no file I/O. The thread is marked for the length
// of each callback, so setParameter knows to call the engine directly and to
// hand preset loads to the worker. A callback touches the program record only
// while it owns it; what it could not do waits for the next one that does.
// One exception: where the host renders offline, processEvents waits for the
// sound its MIDI asked for (a program change's preset), so that the notes
// after it sound with it from their own frames, the same in every render.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "plugin/sound/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::RecordLock;

namespace {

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
  inProcess_ = 0;
  presetWorker_.start();
}

void LumoBrakV::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  engineLink_.setSampleRate(rate);
  renderMode_.setSampleRate(double(rate));
}

VstInt32 LumoBrakV::processEvents(VstEvents* events) {
  {
    EngineThreadScope audioThread(threads_, true);
    renderMode_.audioCallback();
    midi_.processEvents(events, hostSoundRequests());
  }
  // A sound the MIDI asked for (a program change) or the host set, where the
  // host renders offline: it lands now, before the notes that follow it,
  // which then play from their own frames (also where it has landed
  // already: what waited plays here, not a block or more later). Asked
  // holding none of our locks.
  if (midi_.hasAwaitedWork() && hostRendersOfflineNow() && mayWaitForTheWorkerHere()) landAwaitedSoundsHere();
  return 1;
}

bool LumoBrakV::mayWaitForTheWorkerHere() const {
  // A thread holding what the worker needs to land a sound (our code,
  // never a host's render) would wait for itself.
  return !live_.ownedByThisThread() && !ProcessLockImpl::anyHeldByThisThread() &&
         !lumo::presets::LibraryLock::heldByThisThread();
}

SoundRequests LumoBrakV::hostSoundRequests() const {
  return {audioThreadRequests_.notedSoFar(), audioThreadRequests_.carriedSoFar()};
}

bool LumoBrakV::hostRendersOfflineNow() {
  // The host's answer, its blocks' pace and the first block of a run tell
  // (HostRenderMode); the host is asked only where its answer can decide.
  const bool realTimeThread = EngineThreads::realTimeScheduled();
  if (renderMode_.answerCanDecide(realTimeThread)) renderMode_.processLevelIs(getCurrentProcessLevel());
  return renderMode_.waitsForLoads(realTimeThread);
}

void LumoBrakV::landAwaitedSoundsHere() {
  for (;;) {
    // The worker carries out what was handed to it; a selection held back
    // waits for the record's owner to let go. This thread may wait.
    for (int spins = 0; audioThreadRequests_.pending() || presetWorker_.positionsDone() < presetWorker_.positionsAsked();
         ++spins) {
      if (spins < 64)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    bool landed = false;
    {
      EngineThreadScope audioThread(threads_, true);
      landed = midi_.playWhatAwaitedTheSoundNow(hostSoundRequests());
    }
    if (landed) return;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// ---- Audio ----

void LumoBrakV::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  EngineThreadScope audioThread(threads_, true);
  renderMode_.audioCallback();
  renderMode_.blockStarts(sampleFrames);
  renderHostBlock(inputs, outputs, sampleFrames, false);
}

void LumoBrakV::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  EngineThreadScope audioThread(threads_, true);
  renderMode_.audioCallback();
  renderMode_.blockStarts(sampleFrames);
  renderHostBlock(inputs, outputs, sampleFrames, true);
}

double LumoBrakV::hostTempo() {
  const VstTimeInfo* info = getTimeInfo(kVstTempoValid);
  if (info == nullptr || (info->flags & kVstTempoValid) == 0 || !std::isfinite(info->tempo)) return -1.0;
  return info->tempo > 0.0 ? info->tempo : kZeroHostTempo;
}

void LumoBrakV::renderHostBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool accumulate) {
  const VstInt32 frames = std::max<VstInt32>(sampleFrames, 0);
  // However it ends, MIDI that waits for a sound and came with this block
  // plays at the start of a later one.
  struct BlockEnd {
    MidiInput& midi;
    VstInt32 frames;
    ~BlockEnd() { midi.blockEnded(frames); }
  } const blockEnd{midi_, frames};
  // Still set: the previous callback did not end normally (or was cut short).
  const bool cutShort = inProcess_ != 0;
  inProcess_ = 1;
  // Asked before the audio section: the host's callback may wait for a
  // thread of the host's that waits for the section to end.
  const double tempo = hostTempo();
  // The render reads the program record: it runs only inside the audio
  // section, which a thread rewriting the record waits for and keeps out.
  ProcessLockImpl::AudioSection section(live_.processLock());
  if (engineLink_.sampleRateChanging() || (engineLink_.isReady() && !section.entered())) {
    // The queued notes wait for the next callback. A rate change under way
    // has that callback start with all notes off; a block left silent while
    // another thread replaces the sound leaves the notes sounding (a preset
    // or a chunk ends them itself, a morph or a program change that MIDI
    // plays on through must not). A replacing callback never leaves the
    // host's buffers stale.
    if (!engineLink_.sampleRateChanging()) inProcess_ = 0;
    if (!accumulate) writeSilence(outputs, 2, frames);
    return;
  }
  if (!engineLink_.isReady()) {
    if (!accumulate) writeSilence(outputs, 2, frames);
    midi_.notes().clear();
    inProcess_ = 0;
    return;
  }
  // The rate set last, and what owners handed over, before anything else.
  engineLink_.landHandedOver();
  if (cutShort) engine().allNotesOff();
  if (engineLink_.takeAllNotesOffRequest()) engine().allNotesOff();
  if (tempo > 0.0) midi_.takeTempo(tempo);
  // Record work (values set while another thread owned the record,
  // held-back MIDI, a catch-up, mapped controllers' glides, the motion
  // tracks' curves, play positions and finished recordings) waits while
  // another thread owns the record. Most callbacks have none: the record is
  // tried once, when the first work comes up.
  std::optional<RecordLock> record;
  const auto ownRecord = [&] {
    if (!record) {
      live_.lockRecord(record);
      if (*record) {
        if (engineLink_.takeCatchUpRequest()) live_.catchUpWithRecord();
        midi_.catchUpWithPutOffWork();
        // Curves set by other threads reach the tracks before they play.
        motion_.meetMotionCurves();
      }
    }
    return bool(*record);
  };
  if (live_.valuesWaiting() || engineLink_.catchUpPending() || midi_.hasPutOffWork() || midi_.controlsGlide() ||
      motion_.meetingWaits())
    ownRecord();
  // The sound MIDI waited for is in place: what came after it plays now,
  // its notes from their frames in this block and in the blocks after.
  if (midi_.hasAwaitedWork()) midi_.playWhatAwaitedTheSound(frames, hostSoundRequests(), ownRecord());

  // The engine's input FIFO holds 8192 samples: a long host block is pushed
  // a part at a time, each part rendered before the next is pushed.
  constexpr VstInt32 kInputPart = CLumo::kInputFifoLength / 2;
  const float* inputLeft = inputs != nullptr ? inputs[0] : nullptr;
  const float* inputRight = inputLeft != nullptr ? inputs[1] : nullptr;
  VstInt32 pushed = inputLeft != nullptr ? 0 : frames;  // frames whose input the engine has

  float* left = outputs != nullptr ? outputs[0] : nullptr;
  float* right = outputs != nullptr ? outputs[1] : nullptr;
  VstInt32 position = 0;
  NoteQueue& notes = midi_.notes();
  notes.startBlock();
  const auto play = [this](int note, int velocity, int channel) { midi_.playQueuedNote(note, velocity, channel); };
  for (;;) {
    if (position == pushed && pushed < frames) {
      const VstInt32 part = std::min(kInputPart, frames - pushed);
      engine().pushAudioInput(inputLeft + pushed, inputRight != nullptr ? inputRight + pushed : nullptr, part);
      pushed += part;
    }
    notes.playDue(position, play);
    // The block is complete: a render of no frames would change nothing.
    if (position == frames && frames > 0) break;
    // Mapped controllers glide one step per engine block, whatever the host's block size.
    if (engine().rendersBlockFor(pushed - position) && midi_.controlsGlide() && ownRecord()) midi_.tickControlSmoothing();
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
    midi_.countRenderedBlocks(rendered);
    if (delivered <= 0) break;
    position += delivered;
  }
  // Entries whose frame lies beyond this block: note-ons are dropped, while
  // releases reach the engine now (it plays them in its next block).
  notes.finishBlock(frames, play);
  // What the tracks recorded and the play positions, for the record and the editor.
  if ((record && *record) || (!record && motion_.renderedBlockWaits() && ownRecord())) motion_.takeRenderedBlock();
  // An effect switched on from this thread waits for its lines, or a
  // switched-off one left memory to free: the worker does either.
  if (engine().effectLinesNeedService()) presetWorker_.requestService();
  inProcess_ = 0;
}
