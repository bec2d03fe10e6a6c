#include "plugin/HostRenderMode.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace lumo::plugin {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
// How far a real-time host may run ahead of the clock: a sound card's
// buffer filled at the start, a late block followed by an early one.
constexpr int64_t kLeadAllowed = 40 * 1000000;  // 40 ms
constexpr int64_t kBlocksAllowedAhead = 4;
// Of each block's length, the part counted ahead: a host that keeps pace
// with the clock (its sound card's clock running a little fast included)
// comes back below the limit once it renders in real time again.
constexpr int64_t kCountedEighths = 7;
// Real-time pace is shown by the larger of twice the lead allowed and this many blocks.
constexpr int64_t kBlocksShowingPace = 16;

}  // namespace

void HostRenderMode::audioCallback() {
  const pthread_t self = pthread_self();
  if (pthread_equal(self, creator_) != 0) return;
  for (const std::atomic<pthread_t>& slot : callbackThreads_)
    if (pthread_equal(slot.load(std::memory_order_relaxed), self) != 0) return;
  // A thread new to the instance takes the slot of the longest known.
  const unsigned slot = nextCallbackThread_.fetch_add(1, std::memory_order_relaxed) % kCallbackThreads;
  callbackThreads_[slot].store(self, std::memory_order_relaxed);
}

bool HostRenderMode::isHostAudioThread() const {
  const pthread_t self = pthread_self();
  if (pthread_equal(self, creator_) != 0) return false;
  for (const std::atomic<pthread_t>& slot : callbackThreads_)
    if (pthread_equal(slot.load(std::memory_order_relaxed), self) != 0) return true;
  return false;
}

void HostRenderMode::blockStarts(int32_t frames, int64_t now) {
  const double rate = sampleRate_.load(std::memory_order_relaxed);
  if (frames <= 0 || !(rate > 0.0)) return;
  const int64_t length = int64_t(std::llround(double(frames) * double(kNanosecondsPerSecond) / rate));
  const uint64_t run = run_.load(std::memory_order_acquire);
  if (blockRun_.load(std::memory_order_relaxed) != run) {
    // The first block of a run: nothing shown yet.
    lead_ = 0;
    pacedAudio_ = 0;
  } else {
    lead_ = std::max<int64_t>(0, lead_ - std::max<int64_t>(0, now - lastBlockStart_));
  }
  lastBlockStart_ = now;
  const int64_t allowed = std::max(kLeadAllowed, kBlocksAllowedAhead * length);
  lead_ = std::min(lead_ + length * kCountedEighths / 8, 2 * allowed);
  Pace pace = Pace::NotShownYet;
  if (lead_ > allowed) {
    pacedAudio_ = 0;
    pace = Pace::FasterThanRealTime;
  } else {
    const int64_t showing = std::max(2 * allowed, kBlocksShowingPace * length);
    pacedAudio_ = std::min(pacedAudio_ + length, showing);
    if (pacedAudio_ >= showing) pace = Pace::RealTime;
  }
  pace_.store(int(pace), std::memory_order_relaxed);
  blockRun_.store(run, std::memory_order_release);
}

void HostRenderMode::setSampleRate(double rate) {
  if (rate > 0.0 && std::isfinite(rate)) sampleRate_.store(rate, std::memory_order_relaxed);
}

void HostRenderMode::processLevelIs(VstInt32 level) {
  answer_.store(level, std::memory_order_relaxed);
  answerRun_.store(run_.load(std::memory_order_acquire), std::memory_order_release);
}

VstInt32 HostRenderMode::answerInRun() const {
  if (answerRun_.load(std::memory_order_acquire) != run_.load(std::memory_order_acquire))
    return kVstProcessLevelUnknown;
  return answer_.load(std::memory_order_relaxed);
}

bool HostRenderMode::answerCanDecide(bool realTimeThread) const {
  // A plainly scheduled thread is offline by the rest unless its blocks
  // keep real-time pace: only then could the host's answer matter.
  return realTimeThread || (blockRenderedInRun() && pace() == Pace::RealTime);
}

bool HostRenderMode::rendersOffline(bool realTimeThread) const {
  const VstInt32 answer = answerInRun();
  if (answer == kVstProcessLevelOffline) return true;
  if (realTimeThread && (answer == kVstProcessLevelRealtime || answer == kVstProcessLevelPrefetch)) return false;
  if (!blockRenderedInRun()) return true;
  const Pace pace = this->pace();
  if (pace == Pace::FasterThanRealTime) return true;
  if (realTimeThread) return false;
  return pace != Pace::RealTime;
}

bool HostRenderMode::waitsForLoads(bool realTimeThread) const {
  if (!realTimeThread) return rendersOffline(false);
  if (answerInRun() == kVstProcessLevelOffline) return true;
  return blockRenderedInRun() && pace() == Pace::FasterThanRealTime && answerInRun() != kVstProcessLevelRealtime &&
         answerInRun() != kVstProcessLevelPrefetch;
}

int64_t HostRenderMode::monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace lumo::plugin
