#pragma once
// The latest message of each control whose position lasts beyond the message
// (a bend that never returns or a held pedal would stay wrong if it were
// dropped): the pitch wheel, controllers 1, 4, 11 and 64, the bank selects
// (0, 32) and the program change. A list of MIDI kept for later that runs
// full still keeps these and plays them after the list, in that order.
// Fixed storage: no allocation, no lock.

namespace lumo::plugin {

template <typename Message>
class LatestLastingControls {
 public:
  // Keeps `message` (of status kind `kind`, the high nibble, and first data
  // byte `data1`) as the latest of its control when that control lasts.
  void keep(int kind, int data1, const Message& message) {
    const int control = lastingControlOf(kind, data1);
    if (control >= 0) kept_[control] = Kept{true, message};
  }

  // Plays every kept message through `play(message)`, in the order above,
  // and forgets them.
  template <typename Play>
  void replay(Play&& play) {
    replay(play, [](const Message&) { return false; });
  }
  // The same, stopping before the first message `holdBack(message)` keeps:
  // it and those after it stay kept. True when none is left.
  template <typename Play, typename HoldBack>
  bool replay(Play&& play, HoldBack&& holdBack) {
    for (Kept& kept : kept_) {
      if (!kept.held) continue;
      if (holdBack(kept.message)) return false;
      kept.held = false;
      play(kept.message);
    }
    return true;
  }

 private:
  static constexpr int kLastingControls = 8;
  struct Kept {
    bool held = false;
    Message message;
  };

  // The control's place in the replay order, or -1 for one that does not last.
  static int lastingControlOf(int kind, int data1) {
    if (kind == 0xE0) return 0;
    if (kind == 0xC0) return 7;
    if (kind != 0xB0) return -1;
    switch (data1) {
      case 1: return 1;
      case 4: return 2;
      case 11: return 3;
      case 64: return 4;
      case 0: return 5;
      case 32: return 6;
      default: return -1;
    }
  }

  Kept kept_[kLastingControls];
};

}  // namespace lumo::plugin
