// Voice assignment: held notes, the seven keyboard modes, stealing, legato
// and the note each new voice glides from.

#include <algorithm>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"

using namespace lumo::engine;

namespace {
enum KeyboardMode { MODE_RANDOM = 0, MODE_ROTATION = 1, MODE_SAME_VOICE = 2, MODE_LOWEST = 3,
                    MODE_UNISON_LOW = 4, MODE_UNISON_HIGH = 5, MODE_UNISON_LAST = 6 };
}  // namespace

// Each gate write bumps gateWrites_[v]; released = 1 makes the voice's next startVoice raise a
// trigger.
void CLumo::resetGate(int v) {
  ++gateWrites_[v];
  GateRecord& gate = voices_[v].gate;
  gate.gate = 0;
  gate.trigger = 0;
  gate.busy = 0;
  gate.released = 1;
}

// The port's samples start after its history, so the fill runs from historyLength floats before
// them to the block's end and holds one flat velocity. A voice without a port is skipped.
void CLumo::fillVelocityBuffer(int v) {
  SignalPort& port = voiceSignals_[v][VS_VELOCITY];
  if (!port.samples) return;
  std::fill(port.samples - port.historyLength, port.samples + port.blockLength, voices_[v].velocity);
}

// A linear search of all 128 slots. Free slots hold -1, so heldNoteSlot(-1) finds a free one.
int CLumo::heldNoteSlot(int note) const {
  for (int i = 0; i < 128; ++i)
    if (heldNotes_[i] == note) return i;
  return -1;
}

// A negative note marks a free voice: releases store -note, and notes are clamped to 21..127, so a
// released voice never reads as sounding.
int CLumo::lowestFreeVoice() const {
  for (int v = 0; v < voiceCount_; ++v)
    if (voices_[v].note < 0) return v;
  return -1;
}

void CLumo::noteOn(int note, int velocityIndex) {
  // keysBefore is the count of keys down before this one. glideOrigin is read before lastNote_ can
  // move.
  const int keysBefore = keysDown_++;
  const int glideOrigin = lastNote_;
  // lastNote_ moves only when the window opens. With 60 played, then 64 opening a window and 67
  // inside it, 64 glides from 60 and 67 from 64.
  const bool windowOpened = blockCounter_ > chordWindow_;
  if (windowOpened) {
    lastNote_ = note;
    blockCounter_ = 0;
  }
  if (arpOn_) {
    // The note joins the arpeggiator's lists; a new chord in its hold mode 2
    // drops the previous one.
    if (arpeggiator_.noteOn(note, velocityIndex, keysBefore, windowOpened)) {
      releaseAllVoices();
      ++blockCounter_;
    }
    return;
  }
  assignVoice(note, velocityIndex, glideOrigin);
}

void CLumo::noteOff(int note, int velocity) {
  if (note == -1) {
    keysDown_ = 0;
    releaseVoiceNote(-1, velocity, keyboardMode_);
    if (arpOn_) arpeggiator_.allNotesOff();
    return;
  }
  // Floored at 0 so that a stray note-off cannot drive the key count negative.
  keysDown_ = std::max(keysDown_ - 1, 0);
  // The same clamp as in assignVoice, so a note below 21 releases the voice that was given 21.
  note = std::clamp(note, 21, 127);
  if (arpOn_) {
    // Only this key leaves the pattern, at the next step (ignored while holding).
    arpeggiator_.noteOff(note);
    return;
  }
  releaseVoiceNote(note, velocity, keyboardMode_);
}

void CLumo::assignVoice(int n, int velocityIndex, int p) {
  n = std::clamp(n, 21, 127);  // the note table ends at 127
  // A key already held restarts the voice that plays it (fresh 0), and nothing is added to the
  // held list. If the key lost its voice, nothing happens.
  if (heldNoteSlot(n) >= 0) {
    for (int v = 0; v < kMaxVoices; ++v)
      if (voices_[v].note == n) {
        startVoice(n, v, 0);
        break;
      }
    return;
  }
  const int freeSlot = heldNoteSlot(-1);
  // With all 128 slots full the note still plays but is not recorded.
  if (freeSlot >= 0) {
    heldNotes_[freeSlot] = n;
    ++heldCount_;
  }
  const float velocity = velocityTable_[std::clamp(velocityIndex, 0, 127)];

  auto play = [&](int v, int fresh) {
    voices_[v].note = n;
    voices_[v].velocity = velocity;
    startVoice(n, v, fresh);
  };

  switch (keyboardMode_) {
    case MODE_RANDOM: {
      int candidates[kMaxVoices];
      int count = 0;
      for (int v = 0; v < voiceCount_; ++v)
        if (voices_[v].note < 0) candidates[count++] = v;
      // With no voice free the note is dropped, though it stays held, and releaseVoiceNote can
      // later hand it a voice.
      if (count == 0) return;
      // The index is clamped to count - 1 in case step() returns 1.
      const int v = candidates[std::min(int(count * logistic_.step()), count - 1)];
      ++soundingCount_;
      play(v, 1);
      if (p > 0) voices_[v].glideNote = float(p);
      break;
    }
    case MODE_ROTATION: {
      int chosen = -1;
      // The search starts after the last voice used and wraps around. With 4 voices and
      // rotationIndex_ 2 it checks 3, 0, 1, 2. With none free, the next voice is stolen (fresh 0)
      // and soundingCount_ is left unchanged.
      for (int k = 1; k <= voiceCount_ && chosen < 0; ++k) {
        const int v = (rotationIndex_ + k) % voiceCount_;
        if (voices_[v].note < 0) chosen = v;
      }
      int fresh = 1;
      if (chosen >= 0) {
        ++soundingCount_;
      } else {
        chosen = (rotationIndex_ + 1) % voiceCount_;
        fresh = 0;
      }
      play(chosen, fresh);
      if (p > 0) voices_[chosen].glideNote = float(p);
      rotationIndex_ = chosen;
      break;
    }
    case MODE_SAME_VOICE:
    case MODE_LOWEST: {
      int chosen = -1;
      // Voices released from n hold -n, so in this mode a repeated key goes back to its own voice.
      if (keyboardMode_ == MODE_SAME_VOICE)
        for (int v = 0; v < voiceCount_ && chosen < 0; ++v)
          if (voices_[v].note == -n) chosen = v;
      if (chosen < 0) chosen = lowestFreeVoice();
      int fresh = 1;
      if (chosen >= 0) {
        ++soundingCount_;
      } else {
        // With every voice busy, the last voice is stolen.
        chosen = voiceCount_ - 1;
        fresh = 0;
      }
      play(chosen, fresh);
      rotationIndex_ = chosen;
      break;
    }
    default: {  // unison modes 4, 5, 6
      const bool first = soundingCount_ == 0;
      bool plays = first || keyboardMode_ == MODE_UNISON_LAST;
      if (!plays) {
        int highest = -1, lowest = 128;
        for (int v = 0; v < voiceCount_; ++v)
          if (voices_[v].note > 0) {
            highest = std::max(highest, voices_[v].note);
            lowest = std::min(lowest, voices_[v].note);
          }
        // In unison all voices share one note. In low mode a new key plays only if it is at or
        // below that note, and in high mode only if it is above it. With 60 sounding, 55 plays in
        // low mode but 64 does not.
        plays = keyboardMode_ == MODE_UNISON_LOW ? n <= highest : n > lowest;
      }
      if (first) soundingCount_ = 1;
      if (!plays) return;
      for (int v = 0; v < voiceCount_; ++v) {
        voices_[v].velocity = velocity;
        // Retrigger mode and the first note restart every voice. Legato only retargets pitch.
        // Legato 1 sets glideNote to n on the first note, so that note does not glide.
        if (legatoMode_ == 0 || first) {
          voices_[v].note = n;
          startVoice(n, v, first ? 1 : 0);
          if (legatoMode_ == 1 && first) voices_[v].glideNote = float(n);
        } else {
          retargetVoice(n, v);
        }
      }
      rotationIndex_ = 0;
      break;
    }
  }
}

void CLumo::startVoice(int n, int v, int fresh) {
  EngineVoice& voice = voices_[v];
  voice.targetFrequency = noteTable()[std::clamp(n, 0, kNoteTableSize - 1)];
  fillVelocityBuffer(v);
  nextRandomPair(randomPair_, voice.random[0], voice.random[1]);
  ++gateWrites_[v];
  GateRecord& gate = voice.gate;
  // The trigger is raised when the gate is already on or the voice was released. busy marks a
  // stolen voice.
  gate.trigger = (gate.gate == 1 || gate.released == 1) ? 1 : 0;
  gate.busy = fresh == 0 ? 1 : 0;
  gate.gate = 1;
  voice.glideRate = 127.0f / glideRateBase_;
}

// No gate write: the envelopes run on and only pitch and velocity change.
void CLumo::retargetVoice(int n, int v) {
  EngineVoice& voice = voices_[v];
  voice.note = n;
  voice.targetFrequency = noteTable()[std::clamp(n, 0, kNoteTableSize - 1)];
  fillVelocityBuffer(v);
  voice.glideRate = 127.0f / glideRateBase_;
}

void CLumo::releaseVoiceNote(int n, int /*velocity*/, int mode) {
  if (n < 0) {
    releaseAllVoices();
    return;
  }
  auto releaseVoicesPlaying = [&](int note) {
    for (int i = 0; i < 128; ++i)
      if (heldNotes_[i] == note) {
        heldNotes_[i] = -1;
        --heldCount_;
      }
    for (int v = 0; v < voiceCount_; ++v)
      if (voices_[v].note == note) {
        // The released note is kept as -note for the same-voice mode. soundingCount_ drops once
        // per note, even when unison frees every voice.
        voices_[v].note = -note;
        resetGate(v);
      }
    soundingCount_ = std::max(soundingCount_ - 1, 0);
    heldCount_ = std::max(heldCount_, 0);
  };

  // Equal counts mean every held note has a voice, so no waiting note can take these voices over.
  if (soundingCount_ == heldCount_) {
    releaseVoicesPlaying(n);
    return;
  }

  bool played = false;
  for (int v = 0; v < voiceCount_; ++v)
    if (voices_[v].note == n) played = true;

  // The note was held but had lost its voice, so it only leaves the held list.
  if (!played) {
    for (int i = 0; i < 128; ++i)
      if (heldNotes_[i] == n) {
        heldNotes_[i] = -1;
        heldCount_ = std::max(heldCount_ - 1, 0);
      }
    return;
  }

  // Another held key lost its voice earlier: the voices of n take it over.
  int replacement = -1;
  for (int i = 0; i < 128; ++i) {
    const int m = heldNotes_[i];
    if (m < 0 || m == n) continue;
    bool hasVoice = false;
    for (int v = 0; v < voiceCount_ && !hasVoice; ++v) hasVoice = voices_[v].note == m;
    if (hasVoice) continue;
    // The highest waiting note wins in unison high, and the lowest in every other mode. In unison
    // low, with 60 sounding and 64 held but silent, releasing 60 retargets the voices to 64
    // without a retrigger.
    if (replacement < 0 || (mode == MODE_UNISON_HIGH ? m > replacement : m < replacement)) replacement = m;
  }
  if (replacement < 0) {
    releaseVoicesPlaying(n);
    return;
  }
  const int slot = heldNoteSlot(n);
  if (slot >= 0) heldNotes_[slot] = -1;
  for (int v = 0; v < voiceCount_; ++v)
    if (voices_[v].note == n) retargetVoice(replacement, v);
  heldCount_ = std::max(heldCount_ - 1, 0);
}
