/*
 * Wraps CLfo as an engine unit. The kept message record is filled by prepare from the setup and
 * the engine's sine table, and setSettings edits only its five settings fields, so the other
 * fields stay as prepare left them.
 */
#include "engine/units/lfo/LfoUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int LfoUnit::prepare(const UnitSetup& setup) {
  message = setup.record<LfoMessage>();
  message.sineTable = setup.sineTable;
  message.sineCount = setup.sineCount;
  // Any nonzero result from init becomes 1.
  return unit.init(message, CLfo::kSetupFromMessage, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void LfoUnit::setSettings(int32_t wave, float rate, int32_t syncOn, float tempo, float syncRatio) {
  message.wave = wave;
  message.rate = rate;
  message.syncOn = syncOn;
  message.tempo = tempo;
  message.syncRatio = syncRatio;
  unit.setParam(message, CLfo::kMsgSettings);
}

// The source id and voice are ignored, because one port serves every voice and each take counts
// one user.
SignalPort* LfoUnit::source(int, int, bool take) {
  if (take) return unit.getOutputPort();
  unit.releaseOutputPort();
  return nullptr;
}

int LfoUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  const int kind = destination == DST_LFO_RATE ? CLfo::kInputRate : CLfo::kInputAmount;
  if (wire) return unit.connectInput(kind, port, voice, source);
  unit.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
