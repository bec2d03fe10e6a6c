/*
 * Connects engine unit calls to CModulationRows. prepare copies the setup record into message and
 * initialises the rows from it. The amount setters fill that same record before handing it on.
 * source and input turn engine ids into row indexes by subtracting the first row id.
 */
#include "engine/units/rows/RowsUnit.h"

#include <algorithm>

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int RowsUnit::prepare(const UnitSetup& setup) {
  message = setup.record<RowMessage>();
  return unit.init(message, CModulationRows::kSetupFromMessage, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void RowsUnit::setAmount(int voice, int row, float amount) {
  message.voice = voice;
  message.row = row;
  message.amount = amount;
  unit.setParam(message, CModulationRows::kMsgAmount);
}

void RowsUnit::setAmountForVoices(int voices, int row, float amount) {
  if (voices <= 0) return;
  // Example: voices 40 leaves voice 31 in the record.
  message.voice = std::min(voices, kMaxVoices) - 1;  // the record as the last voice's message left it
  message.row = row;
  message.amount = amount;
  unit.setAmountForVoices(message, voices);
}

SignalPort* RowsUnit::source(int source, int voice, bool take) {
  const int row = source - SRC_ROW_FIRST;
  if (take) return unit.getOutputPort(row, voice);
  // A release returns no port.
  unit.releaseOutputPort(row);
  return nullptr;
}

int RowsUnit::input(int destination, SignalPort* port, int voice, int, bool wire) {
  const int row = destination - DST_ROW_FIRST;
  if (!wire) {
    unit.disconnectSource(row, voice);
    return 0;
  }
  // A null port is refused with 1 rather than being stored.
  return port != nullptr ? unit.connectSource(row, port, voice) : 1;
}

}  // namespace lumo::engine
