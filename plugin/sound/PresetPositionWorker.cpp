#include "plugin/sound/PresetPositionWorker.h"

#include <cerrno>
#include <chrono>

namespace lumo::plugin {

namespace {
constexpr int kFirstIndex = 120;
constexpr int kIndexCount = 3;
constexpr uint32_t kServiceBit = 1u << kIndexCount;
constexpr uint32_t kNamesBit = 1u << (kIndexCount + 1);
constexpr uint32_t kHostCallsBit = 1u << (kIndexCount + 2);
}  // namespace

PresetPositionWorker::PresetPositionWorker(std::function<void(int index)> perform, std::function<void()> service,
                                           std::function<void()> names, std::function<void()> afterwards,
                                           std::function<void()> hostCalls)
    : perform_(std::move(perform)),
      service_(std::move(service)),
      names_(std::move(names)),
      afterwards_(std::move(afterwards)),
      hostCalls_(std::move(hostCalls)) {
  sem_init(&wake_, 0, 0);
}

PresetPositionWorker::~PresetPositionWorker() {
  stop();
  sem_destroy(&wake_);
}

void PresetPositionWorker::start() {
  if (started_) return;
  started_ = true;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void PresetPositionWorker::stop() {
  if (!started_) return;
  stopping_ = true;
  sem_post(&wake_);
  if (thread_.joinable()) thread_.join();
  started_ = false;
  pending_ = 0;
  // Nothing is performed from now on: no one waits for it.
  positionsDone_.store(positionsAsked_.load(std::memory_order_acquire), std::memory_order_release);
}

void PresetPositionWorker::request(int index) {
  const int bit = index - kFirstIndex;
  if (bit < 0 || bit >= kIndexCount || stopping_.load(std::memory_order_relaxed)) return;
  // Mark busy before the bit shows, so idle() never sees a gap.
  busy_.store(true, std::memory_order_release);
  pending_.fetch_or(1u << bit, std::memory_order_acq_rel);
  // Counted once its bit is set: a round that reads the count performs it.
  positionsAsked_.fetch_add(1, std::memory_order_acq_rel);
  sem_post(&wake_);
}

void PresetPositionWorker::requestService() {
  if (service_) requestOnce(kServiceBit);
}

void PresetPositionWorker::requestNamesFromRecord() {
  if (names_) requestOnce(kNamesBit);
}

void PresetPositionWorker::requestHostCalls() {
  if (hostCalls_) requestOnce(kHostCallsBit);
}

void PresetPositionWorker::requestOnce(uint32_t bit) {
  if (stopping_.load(std::memory_order_relaxed)) return;
  if (pending_.load(std::memory_order_relaxed) & bit) return;
  busy_.store(true, std::memory_order_release);
  if ((pending_.fetch_or(bit, std::memory_order_acq_rel) & bit) == 0) sem_post(&wake_);
}

bool PresetPositionWorker::idle() const {
  return pending_.load(std::memory_order_acquire) == 0 && !busy_.load(std::memory_order_acquire);
}

bool PresetPositionWorker::waitUntilIdle(int milliseconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!idle()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PresetPositionWorker::run() {
  for (;;) {
    while (sem_wait(&wake_) != 0 && errno == EINTR) {
    }
    if (stopping_) return;
    busy_.store(true, std::memory_order_release);
    // Several requests between two wake-ups are performed once each, bank
    // before sub-bank before preset, as the position is refined in that order.
    positionsBeingDone_ = positionsAsked_.load(std::memory_order_acquire);
    const uint32_t bits = pending_.exchange(0, std::memory_order_acq_rel);
    for (int bit = 0; bit < kIndexCount && !stopping_; ++bit)
      if (bits & (1u << bit)) perform_(kFirstIndex + bit);
    if (!stopping_) positionsDone_.store(positionsBeingDone_, std::memory_order_release);
    // The host's later word: a chunk it set wins over a load MIDI asked for.
    if ((bits & kHostCallsBit) && !stopping_) hostCalls_();
    if ((bits & kNamesBit) && !stopping_) names_();
    if ((bits & kServiceBit) && !stopping_) service_();
    if (afterwards_ && !stopping_) afterwards_();
    if (pending_.load(std::memory_order_acquire) == 0) busy_.store(false, std::memory_order_release);
  }
}

}  // namespace lumo::plugin
