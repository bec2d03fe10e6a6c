/*
 * Carries the plug-in's sound, notes and sample rate to the engine. Each send calls the engine
 * directly where EngineThreads allows it, and otherwise posts to the engine's queue. A post that
 * does not fit requests a catch-up. Further hand-overs are then dropped until that request is
 * cleared. landHandedOver applies the latest rate set, then the posted requests, before a thread
 * works on the engine directly.
 */
#include "plugin/sound/EngineLink.h"

#include <cmath>


namespace lumo::plugin {

void EngineLink::start(int32_t voiceCount) {
  EngineMessage setup{};
  setup.voiceCount = voiceCount;
  // Ready only when init returns 0 and the engine also reports itself ready.
  ready_ = engine_.init(setup) == 0 && engine_.isReady() ? 1 : 0;
  // The engine starts at the start rate; a rate set before (there is none
  // yet as the plug-in starts) follows at once.
  rateApplied_ = 0.0f;
  // A rate set is at least 1, so it never equals 0 and this call always applies rateSet_.
  landHandedOver();
}

void EngineLink::setSampleRate(float rate) {
  // NaN, infinities and rates below 1 Hz all become 1 Hz, so landHandedOver never divides by zero.
  const float usable = (std::isfinite(rate) && rate >= 1.0f) ? rate : 1.0f;
  rateSet_.store(usable, std::memory_order_release);
  if (threads_.mayCallEngineDirectly()) landHandedOver();
}

void EngineLink::landHandedOver() {
  const float rate = rateSet_.load(std::memory_order_acquire);
  if (rate != rateApplied_) {
    rateApplied_ = rate;
    inverseSampleRate_ = 1.0f / rate;
    EngineMessage message{};
    message.sampleRate = rate;
    engine_.handleMessage(message, MSG_SAMPLE_RATE);
  }
  // The rate goes first, so posted requests run at the rate that was set last.
  engine_.applyPostedRequests();
}

void EngineLink::sendToEngine(EngineMessage& message, int32_t type) {
  if (threads_.mayCallEngineDirectly()) {
    engine_.handleMessage(message, type);
    return;
  }
  if (handOverFailed()) return;  // the catch-up re-sends the record
  // A full queue leaves the engine out of step with the record; the catch-up re-sends the whole
  // record.
  if (!engine_.postMessage(message, type)) requestCatchUp();
}

void EngineLink::sendNote(EngineMessage& message) {
  if (threads_.mayCallEngineDirectly()) {
    engine_.handleMessage(message, MSG_NOTE);
    return;
  }
  // More than the queue holds between two blocks is more than a hand plays on a keyboard.
  (void)engine_.postNote(message);
}

void EngineLink::sendPerVoice(EngineMessage& message, int32_t type) {
  if (threads_.mayCallEngineDirectly()) {
    engine_.handleMessageToVoices(message, type, kVoices);
    return;
  }
  if (handOverFailed()) return;
  // Same as sendToEngine, with one message per voice for kVoices voices.
  if (!engine_.postMessageToVoices(message, type, kVoices)) requestCatchUp();
}

void EngineLink::connectAllVoices(int source, int destination) {
  // Checked before either path, so nothing is called or posted for a negative index.
  if (source < 0 || destination < 0) return;
  if (threads_.mayCallEngineDirectly()) {
    for (int voice = 0; voice < kVoices; ++voice) engine_.connectModulation(source, destination, voice);
  } else if (!handOverFailed() && !engine_.postConnectModulationForVoices(source, destination, kVoices)) {
    requestCatchUp();
  }
}

void EngineLink::disconnectAllVoices(int destination, int source) {
  if (source < 0 || destination < 0) return;
  if (threads_.mayCallEngineDirectly()) {
    for (int voice = 0; voice < kVoices; ++voice) engine_.disconnectModulation(destination, source, voice);
  } else if (!handOverFailed() && !engine_.postDisconnectModulationForVoices(destination, source, kVoices)) {
    requestCatchUp();
  }
}

void EngineLink::releaseAllVoices() {
  if (threads_.mayCallEngineDirectly())
    engine_.allNotesOff();
  else
    allNotesOffRequested_.store(true, std::memory_order_release);
}

// Sent through the same queue as the sound's messages, so it lands after them.
void EngineLink::startNewSound() {
  EngineMessage m{};
  sendToEngine(m, MSG_NEW_SOUND);
}

void EngineLink::settleSilentVoices() {
  EngineMessage m{};
  sendToEngine(m, MSG_SETTLE_SILENT_VOICES);
}

}  // namespace lumo::plugin
