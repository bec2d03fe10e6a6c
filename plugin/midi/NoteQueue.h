#pragma once
// The notes of one host block, in arrival order with their frame offsets,
// played as the render reaches each offset. Once the queue is full, releases
// are kept aside (KeptReleases.h) and note-ons dropped. Fixed storage: no
// allocation, no lock; audio thread only.

#include <cstdint>

#include "plugin/midi/KeptReleases.h"

namespace lumo::plugin {

class NoteQueue {
 public:
  static constexpr int kLength = 128;
  static constexpr int kAllNotesOff = KeptReleases::kAllNotesOff;
  static constexpr int kAllSoundOff = KeptReleases::kAllSoundOff;

  // note kAllNotesOff or kAllSoundOff: every note ends; velocity 0: a release.
  static bool isRelease(int note, int velocity) { return note < 0 || velocity <= 0; }

  void queue(int note, int velocity, int channel, int frame) {
    if (count_ < kLength) {
      entries_[count_++] = Entry{note, velocity, channel, frame};
      return;
    }
    // The queue is full: a release is kept aside, a note-on is dropped.
    if (isRelease(note, velocity)) keptReleases_.keep(note, channel, frame);
  }

  // The render starts at the block's first frame.
  void startBlock() { readIndex_ = 0; }

  // Plays through play(note, velocity, channel) the entries whose frame is
  // at most `position`; the releases kept aside came after every entry and
  // follow them.
  template <typename Play>
  void playDue(int position, Play&& play) {
    while (readIndex_ < count_ && entries_[readIndex_].frame <= position) {
      const Entry& e = entries_[readIndex_];
      play(e.note, e.velocity, e.channel);
      ++readIndex_;
    }
    if (readIndex_ == count_)
      keptReleases_.playDue(position, false, [&](int note, int channel) { play(note, 0, channel); });
  }

  // After the block's render: entries whose frame lies beyond it are
  // passed over if they are note-ons, while their releases, like any still
  // kept aside, are played now, so that no note is left sounding.
  template <typename Play>
  void finishBlock(int frames, Play&& play) {
    for (; readIndex_ < count_; ++readIndex_)
      if (isRelease(entries_[readIndex_].note, entries_[readIndex_].velocity))
        play(entries_[readIndex_].note, 0, entries_[readIndex_].channel);
    keptReleases_.playDue(frames, true, [&](int note, int channel) { play(note, 0, channel); });
    count_ = 0;
  }

  // Forgets every entry (the engine cannot play them).
  void clear() {
    count_ = 0;
    keptReleases_.clear();
  }

 private:
  struct Entry {
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t channel = 0;
    int32_t frame = 0;
  };
  Entry entries_[kLength] = {};
  int32_t count_ = 0;
  int32_t readIndex_ = 0;
  KeptReleases keptReleases_;
};

}  // namespace lumo::plugin
