#pragma once
// MIDI messages the audio thread could not apply when they came, because
// another thread owned the program record (a preset load, a parameter set
// from the editor): kept in arrival order and played at the next callback
// that owns the record. Fixed storage: no allocation, no lock.
//
// When more arrive than the list holds, the latest message of each control
// whose position must survive is still kept (a bend that never returns or a
// held pedal would stay wrong after the load): the pitch wheel, controllers
// 1, 4, 11 and 64, the bank selects (0, 32) and the program change. They are
// played after the list, in that order; other messages beyond it are dropped.

#include "plugin/midi/LatestLastingControls.h"

namespace lumo::plugin {

class HeldBackMidi {
 public:
  struct Message {
    int kind = 0;  // the status's high nibble
    int channel = 0;
    int data1 = 0;
    int data2 = 0;
    unsigned chunksSetBefore = 0;  // how many chunks the host had set when it came
  };
  static constexpr int kCapacity = 128;

  void hold(const Message& message) {
    if (count_ < kCapacity) {
      list_[count_++] = message;
      return;
    }
    lasting_.keep(message.kind, message.data1, message);
  }

  bool empty() const { return count_ == 0; }

  // Plays every held message through `play(message)` and forgets them.
  template <typename Play>
  void replay(Play&& play) {
    // Controls are kept only beyond a full list: an empty list keeps none.
    if (count_ == 0) return;
    const int count = count_;
    count_ = 0;
    for (int i = 0; i < count; ++i) play(list_[i]);
    lasting_.replay(play);
  }

 private:
  Message list_[kCapacity];
  int count_ = 0;
  LatestLastingControls<Message> lasting_;
};

}  // namespace lumo::plugin
