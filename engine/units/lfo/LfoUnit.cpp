#include "engine/units/lfo/LfoUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int LfoUnit::prepare(const UnitSetup& setup) {
  message = setup.record<LfoMessage>();
  message.sineTable = setup.sineTable;
  message.sineCount = setup.sineCount;
  return lfo.init(message, CLfo::kSetupFromMessage, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void LfoUnit::sendVoiceState(int voice, int32_t state) {
  message.voice = voice;
  message.voiceState = state;
  lfo.setParam(message, CLfo::kMsgVoiceState);
}

void LfoUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  lfo.setParam(message, CLfo::kMsgVoiceCount);
}

SignalPort* LfoUnit::source(int, int, bool take) {
  if (take) return lfo.getOutputPort();
  lfo.releaseOutputPort();
  return nullptr;
}

int LfoUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  const int kind = destination == DST_LFO_RATE ? CLfo::kInputRate : CLfo::kInputAmount;
  if (wire) return lfo.connectInput(kind, port, voice, source);
  lfo.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
