#include "plugin/sound/EngineLink.h"

#include <cmath>

#include "plugin/sound/EngineThread.h"

namespace lumo::plugin {

void EngineLink::start(int32_t voiceCount) {
  inverseSampleRate_ = 1.0f / kStartSampleRate;
  EngineMessage setup{};
  setup.voiceCount = voiceCount;
  ready_ = engine_.init(setup) == 0 && engine_.isReady() ? 1 : 0;
  EngineMessage rate{};
  rate.sampleRate = kStartSampleRate;
  engine_.handleMessage(rate, MSG_SAMPLE_RATE);
}

void EngineLink::setSampleRate(float rate) {
  sampleRateChanging_ = 1;
  const float usable = (std::isfinite(rate) && rate >= 1.0f) ? rate : 1.0f;
  inverseSampleRate_ = 1.0f / usable;
  EngineMessage message{};
  message.sampleRate = usable;
  sendToEngine(message, MSG_SAMPLE_RATE);
  sampleRateChanging_ = 0;
}

void EngineLink::sendToEngine(EngineMessage& message, int32_t type) {
  if (mayCallEngineDirectly(owner_)) {
    engine_.handleMessage(message, type);
    return;
  }
  if (handOverFailed()) return;  // the catch-up re-sends the record
  if (!engine_.postMessage(message, type)) requestCatchUp();
}

void EngineLink::sendPerVoice(EngineMessage& message, int32_t type) {
  for (int voice = 0; voice < kVoices; ++voice) {
    message.voice = voice;
    sendToEngine(message, type);
  }
}

void EngineLink::connectAllVoices(int source, int destination) {
  if (source < 0 || destination < 0) return;
  const bool direct = mayCallEngineDirectly(owner_);
  for (int voice = 0; voice < kVoices; ++voice) {
    if (direct)
      engine_.connectModulation(source, destination, voice);
    else if (!handOverFailed() && !engine_.postConnectModulation(source, destination, voice))
      requestCatchUp();
  }
}

void EngineLink::disconnectAllVoices(int destination, int source) {
  if (source < 0 || destination < 0) return;
  const bool direct = mayCallEngineDirectly(owner_);
  for (int voice = 0; voice < kVoices; ++voice) {
    if (direct)
      engine_.disconnectModulation(destination, source, voice);
    else if (!handOverFailed() && !engine_.postDisconnectModulation(destination, source, voice))
      requestCatchUp();
  }
}

void EngineLink::releaseAllVoices() {
  if (mayCallEngineDirectly(owner_))
    engine_.allNotesOff();
  else
    allNotesOffRequested_.store(true, std::memory_order_release);
}

void EngineLink::startNewSound() {
  EngineMessage m{};
  sendToEngine(m, MSG_NEW_SOUND);
}

}  // namespace lumo::plugin
