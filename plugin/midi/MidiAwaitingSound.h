#pragma once
// MIDI the host sent after a sound it set where it renders in real time (a
// chunk, a program, which the preset worker puts in place a moment later),
// kept until that sound is in place and then played in arrival order: notes
// struck after the sound sound with it and are not released as it lands;
// program changes, bank selects and controllers after it come after it.
// A message of the block still to render keeps its frame; older ones play
// at the start of the block that takes them. Fixed storage: no allocation,
// no lock; audio thread only.
//
// Beyond the list's length a note-on is dropped, and a release or an
// all-notes-off drops the note-ons in the list it would end, so that no
// note hangs. The latest message of each control whose position must
// survive (the pitch wheel, controllers 1, 4, 11 and 64, the bank selects
// and the program change) is still kept and played after the list, in that
// order; other messages beyond it are dropped.

#include <cstdint>

#include "plugin/midi/LatestLastingControls.h"

namespace lumo::plugin {

class MidiAwaitingSound {
 public:
  struct Message {
    unsigned char status = 0;  // 0: dropped
    unsigned char data1 = 0;
    unsigned char data2 = 0;
    int32_t frame = 0;
  };
  static constexpr int kCapacity = 256;

  void keep(const Message& message) {
    if (count_ < kCapacity) {
      list_[count_++] = message;
      return;
    }
    if (isNoteOn(message)) return;
    if (isRelease(message)) {
      dropNoteOnsEndedBy(message);
      return;
    }
    if (isAllNotesOff(message)) {
      for (int i = 0; i < count_; ++i)
        if (isNoteOn(list_[i])) list_[i].status = 0;
      return;
    }
    lasting_.keep(kindOf(message), message.data1, message);
  }

  bool empty() const { return count_ == 0; }

  // The block these came in has rendered: they play at the start of the next.
  void blockEnded() { fromEarlierBlocks_ = count_; }

  // Plays every message kept through `play(status, data1, data2, frame)` and forgets them.
  template <typename Play>
  void replay(Play&& play) {
    const int count = count_;
    const int earlier = fromEarlierBlocks_;
    count_ = fromEarlierBlocks_ = 0;
    for (int i = 0; i < count; ++i) {
      const Message& m = list_[i];
      if (m.status != 0) play(m.status, m.data1, m.data2, i < earlier ? 0 : m.frame);
    }
    lasting_.replay([&](const Message& m) { play(m.status, m.data1, m.data2, 0); });
  }

 private:
  static int kindOf(const Message& m) { return m.status & 0xF0; }
  static bool isNoteOn(const Message& m) { return kindOf(m) == 0x90 && m.data2 > 0; }
  static bool isRelease(const Message& m) { return kindOf(m) == 0x80 || (kindOf(m) == 0x90 && m.data2 == 0); }
  static bool isAllNotesOff(const Message& m) { return kindOf(m) == 0xB0 && m.data1 >= 123; }

  // The note-ons of the same key and channel in the list since its last release there.
  void dropNoteOnsEndedBy(const Message& release) {
    for (int i = count_ - 1; i >= 0; --i) {
      Message& m = list_[i];
      if (m.status == 0 || m.data1 != release.data1 || (m.status & 0x0F) != (release.status & 0x0F)) continue;
      if (isRelease(m)) return;
      if (isNoteOn(m)) m.status = 0;
    }
  }

  Message list_[kCapacity];
  int count_ = 0;
  int fromEarlierBlocks_ = 0;
  LatestLastingControls<Message> lasting_;
};

}  // namespace lumo::plugin
