#pragma once
// Releases of a host block that came after its note queue was full: kept
// one per key (the first release counts, later ones of the same key change
// nothing) and one all-notes-off, which makes the note-offs before it moot.
// Fixed storage: no allocation, no lock; audio thread only.
//
// Note-ons that find the queue full are dropped; releases never are, so no
// note is left sounding however many events share a block.

namespace lumo::plugin {

class KeptReleases {
 public:
  static constexpr int kKeys = 128;

  // note: the key (0..127), or -1 for all notes off.
  void keep(int note, int channel, int frame) {
    if (note < 0) {
      clear();
      allOff_ = Release{true, channel, frame};
      return;
    }
    if (note >= kKeys || keys_[note].held) return;
    keys_[note] = Release{true, channel, frame};
    ++keyCount_;
  }

  bool empty() const { return keyCount_ == 0 && !allOff_.held; }

  // Plays through play(note, channel) the releases whose frame is at most
  // `position` (every one when all is set): note-offs by rising key, then
  // all-notes-off (note -1).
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
      play(-1, allOff_.channel);
    }
  }

  void clear() {
    for (Release& release : keys_) release.held = false;
    keyCount_ = 0;
    allOff_.held = false;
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
};

}  // namespace lumo::plugin
