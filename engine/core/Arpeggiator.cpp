// The arpeggiator's note lists, its step clock and the five orders.

#include "engine/core/Arpeggiator.h"

#include <algorithm>
#include <cstdlib>

void Arpeggiator::configure(int32_t hold, int32_t order, int32_t octaves, int32_t repeats, float stepMs) {
  hold_ = (hold == kHoldOn || hold == kHoldNewChord) ? hold : kHoldOff;
  requestedOrder_ = (order >= kUp && order <= kAsPlayed) ? order : kUp;
  octaves_ = std::clamp(octaves, 1, kMaxOctaves);
  repeats_ = std::clamp(repeats, 1, kMaxRepeats);
  stepMs_ = stepMs >= 0.001f ? stepMs : 0.001f;
}

void Arpeggiator::clearLists() {
  for (int i = 0; i < kListSize; ++i) sorted_[i] = played_[i] = Entry{};
  count_ = 0;
  // The engine releases every voice whenever the lists are dropped.
  soundingNote_ = -1;
}

void Arpeggiator::reset() {
  clearLists();
  order_ = requestedOrder_;
  stepIndex_ = 0;
  goingDown_ = false;
  pass_ = 0;
  octave_ = 0;
  restart_ = true;
  // The first note that arrives plays in its own block.
  accumulatorMs_ = stepMs_;
}

int Arpeggiator::transpose(int note, int octave) {
  int transposed = note + 12 * octave;
  while (transposed > kHighestNote) transposed -= 12;
  return transposed;
}

bool Arpeggiator::noteOn(int note, int velocityIndex, int keysBefore, bool windowOpened) {
  const bool firstKey = windowOpened && keysBefore == 0;
  // A first key after a pause starts the pattern from its beginning, in this block.
  if (firstKey && hold_ != kHoldOn) {
    restart_ = true;
    accumulatorMs_ = stepMs_;
  }
  bool dropped = false;
  if (firstKey && hold_ == kHoldNewChord && count_ > 0) {
    clearLists();
    dropped = true;
  }

  // A key still listed (held, or released but not yet taken out) is held again.
  bool listed = false;
  for (Entry* list : {sorted_, played_})
    for (int i = 0; i < count_; ++i)
      if (std::abs(list[i].note) == note) {
        list[i].note = note;
        list[i].velocity = std::abs(list[i].velocity);
        listed = true;
      }
  if (listed || count_ >= kMaxNotes) return dropped;

  int position = 0;
  while (position < count_ && std::abs(sorted_[position].note) <= note) ++position;
  for (int i = count_; i > position; --i) sorted_[i] = sorted_[i - 1];
  sorted_[position] = Entry{note, velocityIndex};
  // The step keeps pointing at the note that sounds now.
  if (!usesPlayedOrder() && position <= stepIndex_) ++stepIndex_;
  played_[count_] = Entry{note, velocityIndex};
  ++count_;
  return dropped;
}

void Arpeggiator::noteOff(int note) {
  if (hold_ != kHoldOff) return;
  for (Entry* list : {sorted_, played_})
    for (int i = 0; i < count_; ++i)
      if (list[i].note == note) {
        list[i].note = -note;
        list[i].velocity = -list[i].velocity;
      }
}

void Arpeggiator::allNotesOff() {
  clearLists();
  restart_ = true;
  accumulatorMs_ = stepMs_;
}

void Arpeggiator::removeReleased(Voices& voices) {
  // Released keys (negated notes) stop sounding and leave both lists; the
  // step index follows the entry it points at.
  for (int i = 0; i < count_; ++i)
    if (sorted_[i].note < -1) {
      const int note = transpose(-sorted_[i].note, octave_);
      voices.release(note);
      if (note == soundingNote_) soundingNote_ = -1;
    }
  int remaining = count_;
  for (Entry* list : {sorted_, played_}) {
    const bool stepsThisList = (list == played_) == usesPlayedOrder();
    int n = count_;
    for (int i = 0; i < n;) {
      if (list[i].note >= -1) {
        ++i;
        continue;
      }
      for (int k = i; k + 1 < n; ++k) list[k] = list[k + 1];
      list[--n] = Entry{};
      if (stepsThisList && i <= stepIndex_) stepIndex_ = std::max(stepIndex_ - 1, 0);
    }
    remaining = n;
  }
  count_ = remaining;
  if (count_ > 0) stepIndex_ = std::min(stepIndex_, count_ - 1);
}

void Arpeggiator::passStep() {
  if (!restart_) ++pass_;
  if (pass_ >= repeats_) {
    pass_ = 0;
    if (!restart_ && ++octave_ >= octaves_) octave_ = 0;
  }
}

void Arpeggiator::advance(lumo::engine::LogisticSequence& random) {
  switch (order_) {
    case kDown:
      if (--stepIndex_ < 0) {
        stepIndex_ = count_ - 1;
        if (restart_) {
          octave_ = octaves_ - 1;
        } else if (++pass_ >= repeats_) {
          pass_ = 0;
          if (--octave_ < 0) octave_ = octaves_ - 1;
        }
      }
      break;
    case kUpDown:
      // 0 1 2 3 2 1 0 1 ...: the top and bottom notes once per cycle.
      if (!goingDown_) {
        if (!restart_) ++stepIndex_;
        if (stepIndex_ >= count_) {
          goingDown_ = true;
          stepIndex_ = count_ - 2;
        }
      } else {
        --stepIndex_;
      }
      if (stepIndex_ < 1) {
        stepIndex_ = 0;
        goingDown_ = false;
        passStep();
      }
      break;
    case kRandom: {
      const double x = random.step();
      ++pass_;
      stepIndex_ = std::clamp(static_cast<int>((count_ - 1) * x + 0.5), 0, count_ - 1);
      if (pass_ >= repeats_) {
        pass_ = 0;
        if (++octave_ >= octaves_) octave_ = 0;
      }
      break;
    }
    default:  // up, and as played
      if (!restart_) ++stepIndex_;
      if (stepIndex_ >= count_) {
        stepIndex_ = 0;
        passStep();
      }
      break;
  }
}

void Arpeggiator::step(Voices& voices, lumo::engine::LogisticSequence& random) {
  if (count_ < 1) {
    // Nothing to play: the first note that arrives plays in its own block.
    accumulatorMs_ = stepMs_;
    restart_ = true;
    return;
  }
  accumulatorMs_ += blockMs_;
  if (accumulatorMs_ <= stepMs_) return;
  accumulatorMs_ -= stepMs_;
  // A step shorter than a block plays once per block.
  accumulatorMs_ = std::min(accumulatorMs_, stepMs_);

  removeReleased(voices);
  if (count_ < 1) {
    count_ = 0;
    restart_ = true;
    return;
  }
  // The note of the last step stops.
  if (soundingNote_ >= 0) voices.release(soundingNote_);
  soundingNote_ = -1;

  order_ = requestedOrder_;
  if (restart_) {
    stepIndex_ = 0;
    goingDown_ = false;
    pass_ = 0;
    octave_ = 0;
  }
  octave_ = std::min(octave_, octaves_ - 1);
  pass_ = std::min(pass_, repeats_ - 1);
  advance(random);
  restart_ = false;

  const Entry& next = listInUse()[stepIndex_];
  if (next.note >= 1 && next.velocity > 0) {
    soundingNote_ = transpose(next.note, octave_);
    voices.play(soundingNote_, next.velocity);
  }
}
