#include "engine/units/rows/RowsUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int RowsUnit::prepare(const UnitSetup& setup) {
  message = setup.record<RowMessage>();
  return rows.init(message, CModulationRows::kSetupFromMessage, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void RowsUnit::sendVoiceState(int voice, int32_t state) {
  message.voice = voice;
  message.voiceState = state;
  rows.setParam(message, CModulationRows::kMsgVoiceState);
}

void RowsUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  rows.setParam(message, CModulationRows::kMsgVoiceCount);
}

SignalPort* RowsUnit::source(int source, int voice, bool take) {
  const int row = source - SRC_ROW_FIRST;
  if (take) return rows.getOutputPort(row, voice);
  rows.releaseOutputPort(row);
  return nullptr;
}

int RowsUnit::input(int destination, SignalPort* port, int voice, int, bool wire) {
  const int row = destination - DST_ROW_FIRST;
  if (!wire) {
    rows.disconnectSource(row, voice);
    return 0;
  }
  return port != nullptr ? rows.connectSource(row, port, voice) : 1;
}

}  // namespace lumo::engine
