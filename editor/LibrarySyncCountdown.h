#pragma once
// When the editor's idle asks the preset library to catch up with other
// running instances: at the 2nd idle after the editor was made, then at
// every 42nd (the count runs 40 down to -1). The count survives closing
// and opening the editor.

class LibrarySyncCountdown {
 public:
  static constexpr int kRestart = 40;

  // One idle: true when the library is to be synchronised now.
  bool tick() {
    const int current = count_--;
    if (current >= 0) return false;
    count_ = kRestart;
    return true;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};
