#pragma once
// The clock of a pointer resting on a widget: it starts at the first hover,
// falls due once the delay has passed (a popup shows then), and stops at a
// press, a leave or when the popup shows.

#include <cstdint>

class HoverDelay {
 public:
  explicit HoverDelay(std::int64_t delayMs) : delay_(delayMs) {}

  // Starts the clock unless it runs already.
  void start(std::int64_t now) {
    if (running_) return;
    running_ = true;
    start_ = now;
  }
  void stop() { running_ = false; }
  bool running() const { return running_; }
  std::int64_t startedAt() const { return start_; }
  // True once, when more than the delay has passed; the clock stops then.
  bool due(std::int64_t now) {
    if (!running_ || now - start_ <= delay_) return false;
    running_ = false;
    return true;
  }

 private:
  std::int64_t delay_;
  std::int64_t start_ = 0;
  bool running_ = false;
};
