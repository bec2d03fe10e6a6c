#pragma once
// Releases of a host block that came after its note queue was full: kept
// one per key (the first release counts, later ones of the same key change
// nothing), one all-notes-off and one all-sound-off, either of which makes
// the note-offs before it moot.
// Fixed storage: no allocation, no lock; audio thread only.
//
// Note-ons that find the queue full are dropped; releases never are, so no
// note is left sounding however many events share a block.

namespace lumo::plugin {

class KeptReleases {
 public:
  static constexpr int kKeys = 128;

  static constexpr int kAllNotesOff = -1;
  static constexpr int kAllSoundOff = -2;

  // note: the key (0..127), kAllNotesOff or kAllSoundOff.
  void keep(int note, int channel, int frame) {
    if (note == kAllSoundOff) {
      clear();
      allSoundOff_ = Release{true, channel, frame};
      return;
    }
    if (note < 0) {
      const Release soundOff = allSoundOff_;
      clear();
      allSoundOff_ = soundOff;
      allOff_ = Release{true, channel, frame};
      return;
    }
    if (note >= kKeys || keys_[note].held) return;
    keys_[note] = Release{true, channel, frame};
    ++keyCount_;
  }

  bool empty() const { return keyCount_ == 0 && !allOff_.held && !allSoundOff_.held; }

  // Plays through play(note, channel) the releases whose frame is at most
  // `position` (every one when all is set): note-offs by rising key, then
  // all-notes-off, then all-sound-off.
  template <typename Play>
  void playDue(int position, bool all, Play&& play) {
    if (empty()) return;
    for (int key = 0; key < kKeys && keyCount_ > 0; ++key) {
      Release& release = keys_[key];
      if (!release.held || (!all && release.frame > position)) continue;
      release.held = false;
      --keyCount_;
      play(key, release.channel);
    }
    if (allOff_.held && (all || allOff_.frame <= position)) {
      allOff_.held = false;
      play(kAllNotesOff, allOff_.channel);
    }
    if (allSoundOff_.held && (all || allSoundOff_.frame <= position)) {
      allSoundOff_.held = false;
      play(kAllSoundOff, allSoundOff_.channel);
    }
  }

  void clear() {
    for (Release& release : keys_) release.held = false;
    keyCount_ = 0;
    allOff_.held = false;
    allSoundOff_.held = false;
  }

 private:
  struct Release {
    bool held = false;
    int channel = 0;
    int frame = 0;
  };
  Release keys_[kKeys];
  int keyCount_ = 0;
  Release allOff_;
  Release allSoundOff_;
};

}  // namespace lumo::plugin
