#pragma once
// Hands preset loads that MIDI asks for (program change, bank select) from the
// audio thread to a thread of their own: the audio thread only records which
// position parameters changed and posts a semaphore (no lock, no allocation,
// no I/O); the worker then performs the load, whose engine messages take
// effect at the next engine block. The same thread allocates and frees
// memory the engine asks for while the audio thread runs (the lines of an
// effect switched on by automation), and does what the host asked on its
// audio thread that must wait (a program, a chunk, calls into the host).

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace lumo::plugin {

class PresetPositionWorker {
 public:
  // `perform` is called on the worker thread with 120, 121 or 122;
  // `service` after each requestService, `names` after each
  // requestNamesFromRecord, `hostCalls` after each requestHostCalls (after
  // the loads), `afterwards` once the requests of a wake-up are done.
  explicit PresetPositionWorker(std::function<void(int index)> perform, std::function<void()> service = {},
                                std::function<void()> names = {}, std::function<void()> afterwards = {},
                                std::function<void()> hostCalls = {});
  ~PresetPositionWorker();
  PresetPositionWorker(const PresetPositionWorker&) = delete;
  PresetPositionWorker& operator=(const PresetPositionWorker&) = delete;

  void start();
  // Finishes the request being performed and joins the thread; later
  // requests are dropped.
  void stop();

  // Real-time safe: records the parameter (120-122) and wakes the worker.
  void request(int index);
  // Real-time safe: asks for one call of `service`; a request while one is
  // pending wakes no one.
  void requestService();
  // Real-time safe: asks for one call of `names`.
  void requestNamesFromRecord();
  // Real-time safe: asks for one call of `hostCalls` (and of `afterwards`).
  void requestHostCalls();

  // Position requests made so far (each request() that woke the worker),
  // and how many of them were performed (the count as the worker began the
  // round that performed them): a request is carried out once done reaches
  // the count it made. Any thread.
  uint64_t positionsAsked() const { return positionsAsked_.load(std::memory_order_acquire); }
  uint64_t positionsDone() const { return positionsDone_.load(std::memory_order_acquire); }
  // The count of the requests the round under way performs (the worker's thread).
  uint64_t positionsBeingDone() const { return positionsBeingDone_; }

  // True when nothing is pending or being performed.
  bool idle() const;
  // Waits (polling) until idle or until `milliseconds` passed; tests use it.
  bool waitUntilIdle(int milliseconds) const;

 private:
  void run();

  void requestOnce(uint32_t bit);

  std::function<void(int)> perform_;
  std::function<void()> service_;
  std::function<void()> names_;
  std::function<void()> afterwards_;
  std::function<void()> hostCalls_;
  sem_t wake_{};
  std::thread thread_;
  // bit i = parameter 120 + i; bit 3 = service; bit 4 = names; bit 5 = host calls
  std::atomic<uint32_t> pending_{0};
  std::atomic<uint64_t> positionsAsked_{0};
  std::atomic<uint64_t> positionsDone_{0};
  uint64_t positionsBeingDone_ = 0;  // the worker's
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopping_{false};
  bool started_ = false;
};

}  // namespace lumo::plugin
