#pragma once
// Whether the host renders this instance offline (an export, a bounce, a
// command-line renderer: every block may take the time it needs, and two
// renders of the same calls must be alike sample for sample) or in real
// time (a sound card waits for every block: the host's audio thread must not
// wait for another thread, allocate or read files), and which threads are
// the host's audio threads.
//
// What tells it, first to last:
// 1. The host's answer to audioMasterGetCurrentProcessLevel in this run
//    (since the host's latest resume or suspend): offline is offline; real
//    time (or prefetch) is believed on a thread the system schedules in
//    real time. The plug-in asks only where no lock of its own is held and
//    only where the answer can change the decision (answerCanDecide).
// 2. The pace of the instance's blocks. Audio rendered ahead of the clock by
//    more than the larger of 40 ms and four blocks is rendered faster than
//    real time: offline, whatever the host answered on a plainly scheduled
//    thread. Blocks that kept within it for the larger of twice that and
//    16 blocks are paced by a sound card: real time.
// 3. A run without a block yet: a sound set now is the sound the render
//    starts with, as an offline renderer sets it before its first block.
// Past these, a thread scheduled in real time renders in real time, and a
// plainly scheduled one whose blocks have not shown their pace yet (the
// first blocks of a run) is taken for an offline renderer's.
//
// The host's audio threads: those that made one of the latest audio
// callbacks (a pool's threads take turns), except the thread that made the
// instance (a host that renders where it does everything else may wait
// there as everywhere): isHostAudioThread. The plug-in takes any thread
// the system schedules in real time for one too.
//
// Real-time safe: no allocation, no lock, no call into the host; each
// rendered block reads the clock once.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/vst2/VstInterface.h"
#include "plugin/sound/EngineThread.h"

namespace lumo::plugin {

class HostRenderMode {
 public:
  enum class Pace : int { NotShownYet, RealTime, FasterThanRealTime };

  HostRenderMode() : creator_(pthread_self()) {}
  HostRenderMode(const HostRenderMode&) = delete;
  HostRenderMode& operator=(const HostRenderMode&) = delete;

  // ---- The host's audio callbacks (one at a time) ----
  // Every audio callback: the calling thread is one the host renders on.
  void audioCallback();
  // Every rendering callback, before it renders `frames`; `now` on the
  // monotonic clock (nanoseconds).
  void blockStarts(int32_t frames) { blockStarts(frames, monotonicNow()); }
  void blockStarts(int32_t frames, int64_t now);

  // ---- Any thread ----
  // The host's resume or suspend: a new run, whose blocks have shown nothing yet.
  void runStarts() { run_.fetch_add(1, std::memory_order_acq_rel); }
  void setSampleRate(double rate);
  // The host's answer to audioMasterGetCurrentProcessLevel, asked now.
  void processLevelIs(VstInt32 level);
  // Whether asking the host could change rendersOffline on a thread of this kind.
  bool answerCanDecide(bool realTimeThread) const;
  // The decision for a thread of this kind (scheduled in real time or not),
  // from what is known now. The query for this thread: rendersOffline().
  bool rendersOffline(bool realTimeThread) const;
  bool rendersOffline() const { return rendersOffline(EngineThreads::realTimeScheduled()); }
  // Whether a thread of this kind may wait for a preset's load inside the
  // host's callback (MIDI's program change), which may wait for another
  // process: as rendersOffline, but a thread scheduled in real time is
  // offline only where the host says so or its blocks run faster than real
  // time, never merely because no block has shown its pace yet.
  bool waitsForLoads(bool realTimeThread) const;
  // This thread made one of the latest audio callbacks, and did not make the instance.
  bool isHostAudioThread() const;

  Pace pace() const { return Pace(pace_.load(std::memory_order_acquire)); }
  bool blockRenderedInRun() const {
    return blockRun_.load(std::memory_order_acquire) == run_.load(std::memory_order_acquire);
  }

  static int64_t monotonicNow();

 private:
  static constexpr int kCallbackThreads = 8;

  // The host's answer in this run; kVstProcessLevelUnknown when none.
  VstInt32 answerInRun() const;

  const pthread_t creator_;
  std::atomic<pthread_t> callbackThreads_[kCallbackThreads] = {};
  std::atomic<unsigned> nextCallbackThread_{0};

  std::atomic<uint64_t> run_{1};
  std::atomic<double> sampleRate_{44100.0};
  std::atomic<VstInt32> answer_{kVstProcessLevelUnknown};
  std::atomic<uint64_t> answerRun_{0};

  // The rendering callbacks' own (one at a time), and what they publish.
  int64_t lastBlockStart_ = 0;
  int64_t lead_ = 0;        // audio rendered ahead of the clock, nanoseconds
  int64_t pacedAudio_ = 0;  // audio rendered since the lead was last too far ahead
  std::atomic<uint64_t> blockRun_{0};  // the run of the latest block
  std::atomic<int> pace_{int(Pace::NotShownYet)};
};

}  // namespace lumo::plugin
