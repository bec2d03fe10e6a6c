#pragma once
// The host's audio thread as tests and benchmarks play it: a thread
// scheduled in real time (SCHED_FIFO, as real-time hosts have it), its
// blocks paced as a sound card asks for them.

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/vst2/VstInterface.h"

namespace lumo::testing {

// Paces a render as a sound card does: a block is asked for once the
// frames before it have played, so the host's other threads and the
// plug-in's get on meanwhile as they do beside a real one.
class SoundCardPace {
 public:
  explicit SoundCardPace(float rate) : rate_(rate) {}
  // Waits until the `frames` of the block just rendered have played.
  void played(VstInt32 frames) {
    frames_ += frames;
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(int64_t(double(frames_) * 1e6 / double(rate_))));
  }

 private:
  const float rate_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t frames_ = 0;
};

// Real-time scheduling for the calling thread, as a host's audio thread has
// it; false when the system refuses it.
inline bool scheduleInRealTime() {
  sched_param parameters{};
  parameters.sched_priority = 10;
  return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters) == 0;
}

// Runs `run` on a thread of its own scheduled in real time, and returns
// once it is done; false (and nothing run) where the system refuses that.
inline bool runOnARealTimeThread(const std::function<void()>& run) {
  bool scheduled = false;
  std::thread([&] {
    scheduled = scheduleInRealTime();
    if (scheduled) run();
  }).join();
  return scheduled;
}

}  // namespace lumo::testing
