#pragma once
// MIDI the host sent after a sound that is still to land (a chunk or a
// program it set where it renders in real time, a program change or bank
// select handed to the preset worker), kept until that sound is in place and
// then played in arrival order with its timing: the first message kept plays
// at the start of the block where the sound is in place, and each one after
// it as long after that as it came after the first, so a note keeps its
// length. Messages that come while kept ones are still to play, or while a
// note played late is still held, are kept behind them at the same delay
// (its release too); the delay ends once every kept message has played and
// every note played late has been released. Notes (and the messages that end notes) are timed to their frame;
// other messages, which the sound takes as they come, to the start of their
// block. A message kept while a sound is awaited plays as it would have
// played without the wait: a note-on dated past the end of its block is
// dropped, a release dated there plays at the start of the next block.
// Fixed storage: no allocation, no lock; audio thread only.
//
// Beyond the list's length a note-on is dropped, while every message that
// ends notes (a release, all notes off, all sound off) is kept aside and
// played after the list, so that no note hangs; a release also drops the
// note-ons of its key it finds in the list since that key's last release.
// The latest message of each control whose position must survive (the pitch
// wheel, controllers 1, 4, 11 and 64, the bank selects and the program
// change) is still kept and played last; other messages beyond the list are
// dropped. Once anything is kept aside, what comes next goes the same way
// until the list has played, so nothing overtakes what came before it.

#include <cstdint>
#include <limits>

#include "plugin/midi/LatestLastingControls.h"

namespace lumo::plugin {

class MidiAwaitingSound {
 public:
  struct Message {
    unsigned char status = 0;  // 0: dropped
    unsigned char data1 = 0;
    unsigned char data2 = 0;
    int32_t frame = 0;  // in the block it came with
  };
  static constexpr int kCapacity = 256;
  // A block of unknown length: every message due from its start on plays.
  static constexpr int64_t kWholeBlock = std::numeric_limits<int32_t>::max();

  // A message of the block still to render.
  void keep(const Message& message) {
    const Entry entry{message, blockStart_};
    if (!asideInUse() && size_ == kCapacity) makeRoom();
    if (!asideInUse() && size_ < kCapacity) {
      list_[size_++] = entry;
      return;
    }
    // No room, or messages already aside that this one must not overtake.
    if (endsNotes(message)) {
      if (isRelease(message)) dropNoteOnsEndedBy(message);
      if (isAllNotesOff(message) || isAllSoundOff(message)) dropEveryNoteOn();
      aside_.keep(message, timeOf(entry));
      return;
    }
    if (isNoteOn(message)) return;
    lasting_.keep(kindOf(message), message.data1, entry);
    lastingHeld_ = true;
  }

  // Nothing kept, and no note played late still held: messages play as they come.
  bool empty() const { return nothingKept() && lateNotesHeld_ == 0; }
  // Every message kept has played.
  bool nothingKept() const { return head_ == size_ && !asideInUse(); }

  // The sample time (frames since the list was made) at which the earliest
  // message still kept came; the current block's start when none is kept.
  int64_t firstKeptTime() const {
    for (int i = head_; i < size_; ++i)
      if (list_[i].message.status != 0) return timeOf(list_[i]);
    return aside_.empty() ? blockStart_ : aside_.earliestTime();
  }
  int64_t blockStart() const { return blockStart_; }

  // The block of `frames` that came with the kept messages has rendered:
  // what it dated past its end plays as it would have without the wait.
  void blockEnded(int32_t frames) {
    const int64_t blockEnd = blockStart_ + (frames > 0 ? frames : 0);
    for (int i = head_; i < size_; ++i) {
      Entry& entry = list_[i];
      if (entry.blockStart != blockStart_ || !isTimed(entry.message) || timeOf(entry) < blockEnd) continue;
      if (isNoteOn(entry.message))
        entry.message.status = 0;
      else
        entry.message.frame = frames;
    }
    blockStart_ = blockEnd;
  }

  // Plays through `play(status, data1, data2, frame)`, in arrival order, the
  // messages due in the block starting now and `frames` long (kWholeBlock:
  // of unknown length), each timed notes at its frame in it; stops early,
  // leaving the rest kept, once `stop()` answers true after a message (it
  // asked for another sound), or before a message `holdBack(status, data1)`
  // keeps for later. Forgets what it played.
  template <typename Play, typename Stop>
  void replay(int64_t frames, Play&& play, Stop&& stop) {
    replay(frames, play, stop, [](unsigned char, unsigned char) { return false; });
  }
  template <typename Play, typename Stop, typename HoldBack>
  void replay(int64_t frames, Play&& play, Stop&& stop, HoldBack&& holdBack) {
    const int64_t blockEnd = blockStart_ + frames;
    while (head_ < size_) {
      const Entry& entry = list_[head_];
      if (entry.message.status == 0) {
        ++head_;
        continue;
      }
      // A note that comes late (the first after the wait, or after another
      // wait): it plays now, and everything after it waits as long.
      const int64_t time = timeOf(entry);
      if (isTimed(entry.message) && time + delay_ < blockStart_) delay_ = blockStart_ - time;
      if (time + delay_ >= blockEnd || holdBack(entry.message.status, entry.message.data1)) return;
      const Message m = entry.message;
      ++head_;
      noteLate(m);
      play(m.status, m.data1, m.data2, time + delay_ > blockStart_ ? int32_t(time + delay_ - blockStart_) : 0);
      if (stop()) return;
    }
    head_ = size_ = 0;
    // Aside, then the lasting controls: after everything in the list.
    if (!aside_.empty()) {
      if (aside_.earliestTime() + delay_ < blockStart_) delay_ = blockStart_ - aside_.earliestTime();
      aside_.playDue(blockEnd - delay_, [&](const Message& m, int64_t time) {
        noteLate(m);
        play(m.status, m.data1, m.data2, int32_t(time + delay_ - blockStart_));
      });
      if (!aside_.empty()) return;
    }
    if (lastingHeld_) {
      lastingHeld_ = !lasting_.replay(
          [&](const Entry& entry) { play(entry.message.status, entry.message.data1, entry.message.data2, 0); },
          [&](const Entry& entry) { return holdBack(entry.message.status, entry.message.data1); });
      if (lastingHeld_) return;
    }
    if (lateNotesHeld_ == 0) delay_ = 0;
  }

  // The delay the messages still to play are given (frames).
  int64_t delay() const { return delay_; }

  static int kindOf(const Message& m) { return m.status & 0xF0; }
  static bool isNoteOn(const Message& m) { return kindOf(m) == 0x90 && m.data2 > 0; }
  static bool isRelease(const Message& m) { return kindOf(m) == 0x80 || (kindOf(m) == 0x90 && m.data2 == 0); }
  static bool isAllNotesOff(const Message& m) { return kindOf(m) == 0xB0 && m.data1 >= 123; }
  static bool isAllSoundOff(const Message& m) { return kindOf(m) == 0xB0 && m.data1 == 120; }
  static bool endsNotes(const Message& m) { return isRelease(m) || isAllNotesOff(m) || isAllSoundOff(m); }
  // Played at its frame (the note queue's), not as it comes.
  static bool isTimed(const Message& m) { return isNoteOn(m) || endsNotes(m); }

 private:
  struct Entry {
    Message message;
    int64_t blockStart = 0;  // the sample time of the block it came with
  };
  static int64_t timeOf(const Entry& e) { return e.blockStart + (isTimed(e.message) ? e.message.frame : 0); }

  // Messages that end notes, kept aside beyond the list: one release per key
  // of each channel (the first counts), all notes off and all sound off per
  // channel. Played after the list, each at its own time.
  class Aside {
   public:
    void keep(const Message& m, int64_t time) {
      const int channel = m.status & 0x0F;
      const int slot = isRelease(m) ? channel * 128 + (m.data1 & 0x7F)
                                    : (isAllSoundOff(m) ? kAllSoundOff : kAllNotesOff) + channel;
      if (time_[slot] >= 0) return;
      time_[slot] = time;
      velocity_[slot] = isRelease(m) && kindOf(m) == 0x80 ? m.data2 : 0;
      if (count_++ == 0 || time < earliest_) earliest_ = time;
    }
    bool empty() const { return count_ == 0; }
    int64_t earliestTime() const { return earliest_; }
    // Plays through `play(message, time)` those whose time is before
    // `until`: releases by channel and key, then all notes off, then all
    // sound off.
    template <typename Play>
    void playDue(int64_t until, Play&& play) {
      if (count_ == 0) return;
      int64_t earliestLeft = -1;
      for (int slot = 0; slot < kSlots; ++slot) {
        const int64_t time = time_[slot];
        if (time < 0) continue;
        if (time >= until) {
          if (earliestLeft < 0 || time < earliestLeft) earliestLeft = time;
          continue;
        }
        time_[slot] = -1;
        --count_;
        play(messageOf(slot), time);
      }
      earliest_ = earliestLeft;
    }

   private:
    static constexpr int kAllNotesOff = 16 * 128;
    static constexpr int kAllSoundOff = kAllNotesOff + 16;
    static constexpr int kSlots = kAllSoundOff + 16;
    Message messageOf(int slot) const {
      if (slot < kAllNotesOff)
        return {static_cast<unsigned char>(0x80 | (slot / 128)), static_cast<unsigned char>(slot % 128), velocity_[slot], 0};
      const bool soundOff = slot >= kAllSoundOff;
      const int channel = slot - (soundOff ? kAllSoundOff : kAllNotesOff);
      return {static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(soundOff ? 120 : 123), 0, 0};
    }
    int64_t time_[kSlots] = {};  // -1: none; set by the constructor
    unsigned char velocity_[kSlots] = {};
    int count_ = 0;
    int64_t earliest_ = 0;

   public:
    Aside() {
      for (int64_t& time : time_) time = -1;
    }
  };

  bool asideInUse() const { return !aside_.empty() || lastingHeld_; }

  // The notes played late and not yet released, by channel and key: while
  // one is held, its release (and all that comes before it) keeps the delay.
  void noteLate(const Message& m) {
    if (delay_ == 0 && lateNotesHeld_ == 0) return;
    if (isNoteOn(m)) {
      bool& held = lateNotes_[m.status & 0x0F][m.data1 & 0x7F];
      if (!held) ++lateNotesHeld_;
      held = true;
    } else if (isRelease(m)) {
      bool& held = lateNotes_[m.status & 0x0F][m.data1 & 0x7F];
      if (held) --lateNotesHeld_;
      held = false;
    } else if (isAllNotesOff(m) || isAllSoundOff(m)) {
      for (auto& channel : lateNotes_)
        for (bool& held : channel) held = false;
      lateNotesHeld_ = 0;
    }
  }

  // The note-ons of the same key and channel in the list since its last release there.
  void dropNoteOnsEndedBy(const Message& release) {
    for (int i = size_ - 1; i >= head_; --i) {
      Message& m = list_[i].message;
      if (m.status == 0 || m.data1 != release.data1 || (m.status & 0x0F) != (release.status & 0x0F)) continue;
      if (isRelease(m)) return;
      if (isNoteOn(m)) m.status = 0;
    }
  }
  void dropEveryNoteOn() {
    for (int i = head_; i < size_; ++i)
      if (isNoteOn(list_[i].message)) list_[i].message.status = 0;
  }
  // The entries not yet played move to the front, where some have played.
  void makeRoom() {
    if (head_ == 0) return;
    int kept = 0;
    for (int i = head_; i < size_; ++i) list_[kept++] = list_[i];
    size_ = kept;
    head_ = 0;
  }

  Entry list_[kCapacity];
  int head_ = 0;  // the first entry not yet played
  int size_ = 0;  // entries from the list's start, played ones included
  int64_t blockStart_ = 0;
  int64_t delay_ = 0;
  Aside aside_;
  LatestLastingControls<Entry> lasting_;
  bool lastingHeld_ = false;
  bool lateNotes_[16][128] = {};
  int lateNotesHeld_ = 0;
};

}  // namespace lumo::plugin
