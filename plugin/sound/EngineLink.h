#pragma once
// The plug-in's link to its engine. A thread the plug-in marked for it (an
// audio callback, the construction, a rewrite; EngineThread.h) calls the
// engine directly; the owner of the program record on any other thread hands
// messages and modulation connections over through the engine's lock-free
// queue, and only it: posters queue in the order they claim their slots, so
// one that stalled between claim and publish would hold back another's
// values behind it, to land after a newer value set directly. A thread that
// calls the engine directly first lets everything handed over land
// (landHandedOver). Notes from other threads (the on-screen keyboard) go by
// a queue of their own.
//
// The sample rate is no message: the latest rate set is held here and the
// next thread that calls the engine directly applies it, so no number of
// values handed over before or after it, and no time without blocks, can
// lose it.
//
// A hand-over that does not fit the queue leaves the engine out of step with
// the program record: the link then asks for a catch-up, which the next audio
// callback that owns the record makes by re-sending it, and drops further
// hand-overs until then. The record's owner keeps that from happening: it
// calls the engine directly once the queue runs short (LiveProgram); only an
// owner that must not wait, meeting a block under way, is left the catch-up.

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
  // The most requests one parameter's change hands over (the matrix opened:
  // two connections undone and two made for each of its eight rows).
  static constexpr int kMostRequestsOfAValue = 64;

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

  // Any thread: a rate the engine can use (at least 1 Hz), applied at once
  // where this thread may call the engine directly, else by the next thread
  // that does (landHandedOver). The latest rate set wins.
  void setSampleRate(float rate);
  // The rate the engine runs at (a thread that may call the engine directly).
  float inverseSampleRate() const { return inverseSampleRate_; }
  // A thread that may call the engine directly, before it does: the rate set
  // last, and every request handed over so far, reach the engine.
  void landHandedOver();
  // While held, the callbacks output silence (a rate change that must not
  // be heard half done).
  bool sampleRateChanging() const { return sampleRateChanging_.load() != 0; }
  void holdSampleRateChange(bool held) { sampleRateChanging_ = held ? 1 : 0; }

  // ---- Sending ----
  // On a thread that may not call the engine directly the caller owns the program record.
  void sendToEngine(EngineMessage& message, int32_t type);
  // A note (MSG_NOTE) from any thread.
  void sendNote(EngineMessage& message);
  // True when the queue has room for what one value sends, at the most.
  bool handOverRoomForAValue() const { return engine_.postedRoomFor(kMostRequestsOfAValue); }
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
  // After a whole new sound was sent while notes may sound (a morph): the
  // voices that sound nothing take it at once (CLumo::settleSilentVoices),
  // in order after the sound's messages.
  void settleSilentVoices();
  // MIDI that waited for a new sound (a chunk, a program change's preset)
  // longer than a player waits plays on the sound in place, the notes before
  // that sound released as it began to play: the sound that lands later
  // releases nothing and leaves the voices that sound as they are. Set and
  // cleared by the audio thread, read where the sound lands (no render runs
  // meanwhile).
  bool notesPlayOn() const { return notesPlayOn_.load(std::memory_order_acquire); }
  void setNotesPlayOn(bool on) { notesPlayOn_.store(on, std::memory_order_release); }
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
    if (!catchUpRequested_.load(std::memory_order_relaxed) ||
        !catchUpRequested_.exchange(false, std::memory_order_acq_rel))
      return false;
    catchUps_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  // Any thread: the catch-ups taken so far (a benchmark's count).
  uint64_t catchUps() const { return catchUps_.load(std::memory_order_relaxed); }
  // Every value just reached the engine directly: nothing handed over is missing.
  void catchUpNoLongerNeeded() { catchUpRequested_.store(false, std::memory_order_release); }

 private:
  bool handOverFailed() const { return catchUpRequested_.load(std::memory_order_acquire); }
  void requestCatchUp() { catchUpRequested_.store(true, std::memory_order_release); }

  const EngineThreads& threads_;
  std::atomic<int32_t> ready_{0};
  std::atomic<int32_t> sampleRateChanging_{0};
  // The rate set last, and the rate the engine runs at (threads that call it directly).
  std::atomic<float> rateSet_{kStartSampleRate};
  float rateApplied_ = kStartSampleRate;
  float inverseSampleRate_ = 1.0f / kStartSampleRate;
  // Set by other threads, done by the next audio callback.
  std::atomic<bool> allNotesOffRequested_{false};
  std::atomic<bool> catchUpRequested_{false};
  std::atomic<bool> notesPlayOn_{false};
  std::atomic<uint64_t> catchUps_{0};
  CLumo engine_;
};

}  // namespace lumo::plugin
