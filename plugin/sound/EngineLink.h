#pragma once
// The plug-in's link to its engine. A thread the plug-in marked for it (an
// audio callback, the construction; EngineThread.h) calls the engine
// directly; any other thread hands messages and modulation connections over
// through the engine's lock-free queue. A hand-over that does not fit the
// queue leaves the engine out of step with the program record: the link then
// asks for a catch-up, which the next audio callback that owns the record
// makes by re-sending it, and drops further hand-overs until then.

#include <atomic>
#include <cstdint>

#include "engine/core/CLumo.h"
#include "engine/core/EngineMessage.h"
#include "plugin/sound/EngineThread.h"

namespace lumo::plugin {

class EngineLink {
 public:
  // Messages meant for every voice go to this many.
  static constexpr int kVoices = 32;
  static constexpr float kStartSampleRate = 44100.0f;

  // `threads`: the plug-in's marks of who may call the engine directly.
  explicit EngineLink(const EngineThreads& threads) : threads_(threads) {}
  EngineLink(const EngineLink&) = delete;
  EngineLink& operator=(const EngineLink&) = delete;

  CLumo& engine() { return engine_; }
  const CLumo& engine() const { return engine_; }

  // Allocates the engine for `voiceCount` and sets the start rate; a failed
  // allocation leaves it unready, and the callbacks then output silence.
  void start(int32_t voiceCount);
  bool isReady() const { return ready_.load() != 0; }

  // A rate the engine can use (at least 1 Hz), sent to it.
  void setSampleRate(float rate);
  float inverseSampleRate() const { return inverseSampleRate_; }
  // Raised while a rate change is on its way: the callbacks output silence.
  bool sampleRateChanging() const { return sampleRateChanging_.load() != 0; }
  void holdSampleRateChange(bool held) { sampleRateChanging_ = held ? 1 : 0; }

  // ---- Sending ----
  void sendToEngine(EngineMessage& message, int32_t type);
  // The message to each voice in turn (its voice field is set).
  void sendPerVoice(EngineMessage& message, int32_t type);
  // Negative sources or destinations connect nothing.
  void connectAllVoices(int source, int destination);
  void disconnectAllVoices(int destination, int source);
  // At once on a thread that may call the engine, else by the next callback.
  void releaseAllVoices();
  // After all voices were released and a whole new sound was sent: the
  // engine starts it with nothing of the sound before (CLumo::startNewSound),
  // in order after the sound's messages.
  void startNewSound();
  // Asked every callback and nearly always unset: a plain load tells, without
  // the locked exchange (a request set meanwhile is taken by the next callback).
  bool takeAllNotesOffRequest() {
    return allNotesOffRequested_.load(std::memory_order_relaxed) &&
           allNotesOffRequested_.exchange(false, std::memory_order_acq_rel);
  }

  // ---- Catch-up ----
  // True when a hand-over did not fit and the next callback re-sends the record.
  bool catchUpPending() const { return catchUpRequested_.load(); }
  bool takeCatchUpRequest() {
    return catchUpRequested_.load(std::memory_order_relaxed) &&
           catchUpRequested_.exchange(false, std::memory_order_acq_rel);
  }
  // Every value just reached the engine directly: nothing handed over is missing.
  void catchUpNoLongerNeeded() { catchUpRequested_.store(false, std::memory_order_release); }

 private:
  bool handOverFailed() const { return catchUpRequested_.load(std::memory_order_acquire); }
  void requestCatchUp() { catchUpRequested_.store(true, std::memory_order_release); }

  const EngineThreads& threads_;
  std::atomic<int32_t> ready_{0};
  std::atomic<int32_t> sampleRateChanging_{0};
  float inverseSampleRate_ = 1.0f / kStartSampleRate;
  // Set by other threads, done by the next audio callback.
  std::atomic<bool> allNotesOffRequested_{false};
  std::atomic<bool> catchUpRequested_{false};
  CLumo engine_;
};

}  // namespace lumo::plugin
